// How the pages write numbers, the same on every page: grouped as the player's locale groups them
// (big blinds too, beside money), money in the locale's own form, and a count's unit singular for
// one. `locale` is left out on the pages (the player's own); tests name one.

// A formatter is dear to build and the tables ask for one per cell: one per locale and form.
const formatters = new Map<string, Intl.NumberFormat>();
function formatter(locale: string | undefined, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = JSON.stringify([locale ?? '', options]);
  let made = formatters.get(key);
  if (!made) formatters.set(key, (made = new Intl.NumberFormat(locale, options)));
  return made;
}

/** "17,554" in en-US, "17 554" in fr-FR; `digits` decimals at most. */
export function groupedNumber(n: number, digits = 0, locale?: string): string {
  return formatter(locale, { maximumFractionDigits: digits }).format(n);
}

const sign = (n: number) => (n > 0 ? '+' : n < 0 ? '-' : '');

/** A total in big blinds, whole, with its sign: "+17,554 bb", "-120 bb", "0 bb". */
export function bbTotal(bb: number, locale?: string): string {
  const whole = Math.round(bb);
  return `${sign(whole)}${groupedNumber(Math.abs(whole), 0, locale)} bb`;
}

// The money the rooms name by a sign of their own; any other by its code.
const SIGNS = new Set(['USD', 'EUR', 'GBP']);
// Codes the locale's formatter does not take (it knows three-letter codes only).
const OWN_SIGNS: Record<string, string> = { USDT: '₮' };

/**
 * Money with two decimals in the locale's own form and order: "+$95.45" and "-€1,234.50" in en-US,
 * "+95,45 $US" in fr-FR; another currency by its code ("+CHF 1.00"). `signs`: "exceptZero" writes
 * "+" above 0 and "-" below, "always" also "+" at 0.
 */
export function moneyText(amount: number, currency: string, signs: 'exceptZero' | 'always' = 'exceptZero', locale?: string): string {
  const code = currency.toUpperCase();
  try {
    return formatter(locale, {
      style: 'currency',
      currency: code,
      currencyDisplay: SIGNS.has(code) ? 'symbol' : 'code',
      signDisplay: signs,
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }).format(amount);
  } catch {
    const body = formatter(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(Math.abs(amount));
    const shown = Math.abs(amount) < 0.005 ? 0 : amount;
    return `${signs === 'always' && shown === 0 ? '+' : sign(shown)}${OWN_SIGNS[code] ?? `${code} `}${body}`;
  }
}

/** The unit of a count, singular for one: unitOf(1, 'day') "day", unitOf(3, 'day') "days". */
export const unitOf = (n: number, one: string, many = `${one}s`) => (n === 1 ? one : many);

/** A count, grouped, and its unit: "1 day", "1,500 hands". */
export const countText = (n: number, one: string, many?: string, locale?: string) => `${groupedNumber(n, 0, locale)} ${unitOf(n, one, many)}`;
