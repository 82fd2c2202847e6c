import { describe, expect, it } from 'vitest';
import { bbTotal, countText, groupedNumber, moneyText, unitOf } from './numberText';

// The locales' own spaces: a narrow no-break space groups French thousands, a no-break space
// stands between an amount and its sign or code.
const NNBSP = '\u202f';
const NBSP = '\u00a0';

describe('the numbers the pages write', () => {
  it.each([
    { n: 17554, locale: 'en-US', text: '17,554' },
    { n: 17554, locale: 'fr-FR', text: `17${NNBSP}554` },
    { n: 1234567.891, locale: 'de-DE', text: '1.234.568' },
    { n: 999, locale: 'en-US', text: '999' },
  ])('groups $n in $locale as $text', ({ n, locale, text }) => {
    expect(groupedNumber(n, 0, locale)).toBe(text);
  });

  it.each([
    { bb: 17554, locale: 'en-US', text: '+17,554 bb' },
    { bb: -12.4, locale: 'en-US', text: '-12 bb' },
    { bb: -120000.6, locale: 'en-US', text: '-120,001 bb' },
    { bb: 0.4, locale: 'en-US', text: '0 bb' },
    { bb: -0.4, locale: 'en-US', text: '0 bb' },
    { bb: 2210, locale: 'fr-FR', text: `+2${NNBSP}210 bb` },
  ])('writes a total of $bb big blinds in $locale as $text', ({ bb, locale, text }) => {
    expect(bbTotal(bb, locale)).toBe(text);
  });

  it.each([
    { amount: 95.45, currency: 'USD', signs: 'always', locale: 'en-US', text: '+$95.45' },
    { amount: 0, currency: 'USD', signs: 'always', locale: 'en-US', text: '+$0.00' },
    { amount: 95.45, currency: 'USD', signs: 'always', locale: 'fr-FR', text: `+95,45${NBSP}$US` },
    { amount: 2210, currency: 'EUR', signs: 'exceptZero', locale: 'en-US', text: '+€2,210.00' },
    { amount: -1234.5, currency: 'eur', signs: 'exceptZero', locale: 'de-DE', text: `-1.234,50${NBSP}€` },
    { amount: 0.001, currency: 'GBP', signs: 'exceptZero', locale: 'en-US', text: '£0.00' },
    { amount: 1, currency: 'CHF', signs: 'exceptZero', locale: 'en-US', text: `+CHF${NBSP}1.00` },
    { amount: 12.5, currency: 'USDT', signs: 'exceptZero', locale: 'en-US', text: '+₮12.50' },
    { amount: -1234.5, currency: 'XYZW', signs: 'exceptZero', locale: 'en-US', text: '-XYZW 1,234.50' },
    { amount: 0, currency: 'USDT', signs: 'always', locale: 'en-US', text: '+₮0.00' },
  ] as const)('writes $amount $currency in $locale as $text', ({ amount, currency, signs, locale, text }) => {
    expect(moneyText(amount, currency, signs, locale)).toBe(text);
  });

  it.each([
    { n: 0, one: 'day', text: '0 days' },
    { n: 1, one: 'day', text: '1 day' },
    { n: 2, one: 'day', text: '2 days' },
    { n: 1, one: 'hand', text: '1 hand' },
    { n: 1500, one: 'hand', text: '1,500 hands' },
  ])('counts $n $one as $text', ({ n, one, text }) => {
    expect(countText(n, one, undefined, 'en-US')).toBe(text);
  });

  it('takes an irregular plural', () => {
    expect(unitOf(2, 'match', 'matches')).toBe('matches');
    expect(unitOf(1, 'match', 'matches')).toBe('match');
  });
});
