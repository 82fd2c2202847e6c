// The account as the statistics routes know it: a decimal number. An all-digit account id is
// that number already; any other id is folded to the first 52 bits of its SHA-256.
export async function numericUserId(accountId: string): Promise<string> {
  if (/^\d+$/.test(accountId)) return accountId;
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(accountId));
  const hex = [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return BigInt(`0x${hex.slice(0, 13)}`).toString(10);
}
