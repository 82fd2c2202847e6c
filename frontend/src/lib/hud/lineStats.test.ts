import { describe, expect, it } from 'vitest';
import { compose_cell, faces_bet, is_line_stat, line_label, parse_cell, positions_for, preflop_spot, type Conditions } from './lineStats';

describe('recognising a line statistic', () => {
  it.each<[unknown, boolean]>([
    ['R', true],
    ['RC-B,RC-XB', true],
    ['RC-B@pos:BTN', true],
    ['vpip', false],
    ['RA', false],
    ['RC-', false],
    ['', false],
    ['R,', false],
    [17, false],
  ])('%j → %s', (cell, expected) => expect(is_line_stat(cell)).toBe(expected));
});

describe('conditions', () => {
  it.each<[string, string, Conditions]>([
    ['RC@pos:BTN;foo:1;pos:CO|SB', 'RC', { pos: ['CO', 'SB'] }],
    ['RC-B@pos:BTN|CO;stack:80-120bb', 'RC-B', { pos: ['BTN', 'CO'], stack: ['80-120bb'] }],
    ['R@vs:BB:extra;size:', 'R', { vs: ['BB'] }],
    ['R@size:10|25@pos:BTN', 'R', { size: ['10', '25'] }],
    ['R', 'R', {}],
  ])('%s', (cell, line, when) => expect(parse_cell(cell)).toEqual({ line, when }));

  it('writes the keys back in their fixed order, leaving empty lists out', () => {
    expect(compose_cell('RC', { pos: ['CO', 'SB'] })).toBe('RC@pos:CO|SB');
    expect(compose_cell('RC', { size: ['10'], stack: [], vs: ['BB'], pos: ['BTN'] })).toBe('RC@pos:BTN;vs:BB;size:10');
    expect(compose_cell('RC', { pos: [] })).toBe('RC');
  });
});

describe('line_label', () => {
  it.each<[string, string]>([
    ['RC-B@pos:BTN|CO;stack:80-120bb', 'Flop bet · BTN/CO · 80–120bb'],
    ['RR', '3-Bet'],
    ['RRR', '4-Bet'],
    ['R', 'Open raise'],
    ['CR', 'Iso-raise'],
    ['CF', 'Fold vs limp'],
    ['F', 'Fold unopened'],
    ['RF', 'Fold to open'],
    ['RRF', 'Fold to 3-Bet'],
    ['C', 'Limp'],
    ['RC', 'Call open'],
    ['RRC', 'Call 3-Bet'],
    ['CX', 'Check (BB)'],
    ['RC-XB', 'Flop bet vs check'],
    ['RC-XX', 'Flop check back'],
    ['RC-BX', 'Flop check'],
    ['RC-X', 'Flop check'],
    ['RC-BR', 'Flop raise'],
    ['RC-BRR', 'Flop re-raise'],
    ['RC-BRC', 'Flop call raise'],
    ['RC-BC', 'Flop call bet'],
    ['RC-BRF', 'Flop fold to raise'],
    ['RC-X-B', 'Turn bet'],
    ['RC-X-X-X-B', 'River bet'],
    ['R@vs:BB|SB;size:10|25|33|50|66', 'Open raise · vs BB/SB · Small'],
    ['R@stack:0-8bb|8-13bb|13-18bb|150bb+', 'Open raise · ≤18bb'],
  ])('%s → %s', (cell, label) => expect(line_label(cell)).toBe(label));
});

describe('positions_for', () => {
  it.each<[string, string[]]>([
    ['6MAX, HU', ['LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB']],
    ['HU', ['BTN', 'BB']],
    [' 3max ,', ['BTN', 'SB', 'BB']],
    ['9MAX', ['UTG', 'UTG1', 'UTG2', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB']],
    ['', ['UTG', 'UTG1', 'UTG2', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB']],
    ['HU,8MAX', ['UTG', 'UTG1', 'UTG2', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB']],
  ])('%j', (size, positions) => expect(positions_for(size)).toEqual(positions));
});

it.each<[string, boolean]>([
  ['RC-BR', true],
  ['RC-BF', true],
  ['RC-XB', false],
  ['RF', false],
  ['RC-XBC,RC-X', true],
])('faces_bet %s → %s', (line, expected) => expect(faces_bet(line)).toBe(expected));

describe('preflop_spot', () => {
  it.each<[string, unknown]>([
    ['RC,RF', null],
    ['CRF', { scenario: 'VS_ISO', action: 'fold' }],
    ['X', { scenario: 'UNOPENED' }],
    ['R', { scenario: 'UNOPENED' }],
    ['CX', null],
    ['RR', { scenario: 'VS_OPEN', action: 'raise' }],
    ['RRC', { scenario: 'VS_3BET', action: 'call' }],
    ['RRRF', { scenario: 'VS_4BET', action: 'fold' }],
    ['RRRRRC', { scenario: 'VS_5BET', action: 'call' }],
    ['RX', { scenario: 'VS_OPEN' }],
    ['RC,RC@pos:BTN', { scenario: 'VS_OPEN', action: 'call' }],
    ['RC-B', null],
    ['threeb_pct', { scenario: 'VS_OPEN', action: 'raise' }],
    ['squeeze_pct', { scenario: 'VS_OPEN', action: 'raise' }],
    ['fourbet_pct', { scenario: 'VS_3BET', action: 'raise' }],
    ['fold_to_3bet_pct', { scenario: 'VS_3BET', action: 'fold' }],
    ['limp_pct', { scenario: 'UNOPENED' }],
    ['vpip', null],
  ])('%s', (cell, spot) => expect(preflop_spot(cell)).toEqual(spot));
});
