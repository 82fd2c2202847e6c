// A picture file made into a screenshot: at most 2560 x 1600, on a #fafafa ground, encoded as a
// JPEG data URL of at most 1,500,000 characters, trying smaller sizes and qualities in turn.
export const TEXT_LIMIT = 5000;
export const IMAGE_LIMIT = 6;
export const MAX_WIDTH = 2560;
export const MAX_HEIGHT = 1600;
export const MAX_ENCODED = 1_500_000;
/** Pictures that declare more pixels than this are refused before decoding (a decompression bomb). */
export const MAX_PIXELS = 100_000_000;

export const ACCEPTED_TYPES = ['image/jpeg', 'image/png', 'image/webp', 'image/gif', 'image/bmp'];
export const PICKER_TYPES = 'image/png,image/jpeg,image/webp';

/** (size factor, JPEG quality), in the order tried. */
export const ENCODINGS: ReadonlyArray<readonly [number, number]> = [
  [1, 0.86],
  [1, 0.75],
  [0.8, 0.72],
  [0.65, 0.7],
];

export class ScreenshotError extends Error {}

/** Rounds to the nearest whole pixel, halves up. */
const round = (n: number) => Math.floor(n + 0.5);

/** The size the picture is drawn at: scaled down to fit 2560 x 1600, never enlarged. */
export function targetSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_WIDTH / width, MAX_HEIGHT / height);
  return { width: round(width * scale), height: round(height * scale) };
}

/** The canvas sizes of the four tries. */
export const trySizes = (width: number, height: number) => {
  const target = targetSize(width, height);
  return ENCODINGS.map(([factor, quality]) => ({ width: round(target.width * factor), height: round(target.height * factor), quality }));
};

const u16be = (b: Uint8Array, i: number) => (b[i] << 8) | b[i + 1];
const u16le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8);
const u24le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
const u32be = (b: Uint8Array, i: number) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
const i32le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
const ascii = (b: Uint8Array, i: number, n: number) => String.fromCharCode(...b.subarray(i, i + n));

/**
 * The size a picture's header declares, read without decoding it (PNG, GIF, BMP, WebP, JPEG);
 * null when the header cannot be read.
 */
export function declaredSize(b: Uint8Array): { width: number; height: number } | null {
  if (b.length >= 24 && b[0] === 0x89 && ascii(b, 1, 3) === 'PNG' && ascii(b, 12, 4) === 'IHDR') {
    return { width: u32be(b, 16), height: u32be(b, 20) };
  }
  if (b.length >= 10 && ascii(b, 0, 3) === 'GIF') return { width: u16le(b, 6), height: u16le(b, 8) };
  if (b.length >= 26 && ascii(b, 0, 2) === 'BM') return { width: Math.abs(i32le(b, 18)), height: Math.abs(i32le(b, 22)) };
  if (b.length >= 30 && ascii(b, 0, 4) === 'RIFF' && ascii(b, 8, 4) === 'WEBP') {
    const chunk = ascii(b, 12, 4);
    if (chunk === 'VP8X') return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
    if (chunk === 'VP8L') {
      const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === 'VP8 ') return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
    return null;
  }
  if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) {
    let i = 2;
    while (i + 9 < b.length) {
      if (b[i] !== 0xff) return null;
      const marker = b[i + 1];
      if (marker === 0xff) {
        i += 1;
        continue;
      }
      const length = u16be(b, i + 2);
      // Start-of-frame markers carry the size; the others are skipped by their length.
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
        return { width: u16be(b, i + 7), height: u16be(b, i + 5) };
      }
      i += 2 + length;
    }
  }
  return null;
}

/** What drawing needs of the platform; the page passes the browser's own. */
export interface Drawing {
  /** The decoded picture with its size, and how to let it go; rejects when it cannot be decoded. */
  decode(file: Blob): Promise<{ source: CanvasImageSource; width: number; height: number; release(): void }>;
  /** A 2D canvas of that size, or null when none can be had. */
  canvas(width: number, height: number): { context: CanvasRenderingContext2D; toDataURL(type: string, quality: number): string } | null;
}

export const browserDrawing: Drawing = {
  async decode(file) {
    const url = URL.createObjectURL(file);
    try {
      const image = new Image();
      image.src = url;
      await image.decode();
      if (image.naturalWidth === 0 || image.naturalHeight === 0) throw new Error('empty picture');
      return { source: image, width: image.naturalWidth, height: image.naturalHeight, release: () => URL.revokeObjectURL(url) };
    } catch (error) {
      URL.revokeObjectURL(url);
      throw error;
    }
  },
  canvas(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    return context ? { context, toDataURL: (type, quality) => canvas.toDataURL(type, quality) } : null;
  },
};

function readBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error('the file cannot be read'));
    reader.readAsArrayBuffer(blob);
  });
}

/** Prepares one picture file; rejects with a ScreenshotError carrying the text to show. */
export async function prepareScreenshot(file: Blob, drawing: Drawing = browserDrawing): Promise<string> {
  if (!ACCEPTED_TYPES.includes(file.type)) throw new ScreenshotError('JPEG, PNG or WebP only');
  const header = await readBytes(file.slice(0, 64 * 1024));
  const declared = declaredSize(header);
  if (declared && declared.width * declared.height > MAX_PIXELS) throw new ScreenshotError('Image too large');
  let picture: Awaited<ReturnType<Drawing['decode']>>;
  try {
    picture = await drawing.decode(file);
  } catch {
    throw new ScreenshotError('Unreadable image');
  }
  try {
    for (const size of trySizes(picture.width, picture.height)) {
      const canvas = drawing.canvas(size.width, size.height);
      if (!canvas) throw new ScreenshotError('Canvas unavailable');
      canvas.context.fillStyle = '#fafafa';
      canvas.context.fillRect(0, 0, size.width, size.height);
      canvas.context.drawImage(picture.source, 0, 0, size.width, size.height);
      const url = canvas.toDataURL('image/jpeg', size.quality);
      // A canvas that cannot encode JPEG answers another type, or "data:," for nothing.
      if (!url.startsWith('data:image/jpeg')) throw new ScreenshotError('Canvas unavailable');
      if (url.length <= MAX_ENCODED) return url;
    }
    throw new ScreenshotError('Image too large');
  } finally {
    picture.release();
  }
}

/** The picture files of a drop, paste or choice: only types beginning "image/". */
export const pictureFiles = (files: Iterable<File>) => [...files].filter((f) => f.type.startsWith('image/'));
