// Reading outside data (replies, stored settings, payloads) by shape: what is not of the shape
// asked for counts as absent.

export const isRecord = (value: unknown): value is Record<string, unknown> => !!value && typeof value === 'object' && !Array.isArray(value);

export const finite = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
