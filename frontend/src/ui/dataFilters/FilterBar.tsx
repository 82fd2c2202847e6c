// The data pages' filter bar: Format, Card game, Table size, Site (not for tournaments) and Date
// tokens, then the hands total and the page's own controls.
import { Box } from '@mui/material';
import { Fragment, useCallback, useState, type ReactNode } from 'react';
import {
  ALL_GAMES,
  cardGameText,
  cardGameValues,
  FORMAT_OPTIONS,
  formatText,
  GAME_OPTIONS,
  handsTotalText,
  normalChoice,
  siteOptions,
  siteText,
  tableSizeOptions,
  tableSizeText,
  tableSizeValues,
  type GameEntry,
} from '../../lib/filterTokens';
import { periodDisplay, type Period } from '../../lib/period';
import { MultiChoiceList, SingleChoiceList } from './ChoiceLists';
import { FilterToken } from './FilterToken';
import { PeriodPicker } from './PeriodPicker';
import type { DataFilters } from './useDataFilters';

export interface FilterBarProps {
  data: DataFilters;
  games: GameEntry[];
  rooms: string[];
  onRooms: (rooms: string[]) => void;
  period: Period;
  onPeriod: (period: Period) => void;
  /** Hands in scope, as the page's body reports them (hidden while 0 or unknown). */
  total: number | null;
  controls?: ReactNode;
}

export function FilterBar({ data, games, rooms, onRooms, period, onPeriod, total, controls }: FilterBarProps) {
  const { filters, tournament } = data;
  const [openKey, setOpenKey] = useState<string | null>(null);
  const opener = useCallback((key: string) => (open: boolean) => setOpenKey((current) => (open ? key : current === key ? null : current)), []);
  const sizeOptions = tableSizeOptions(tournament);
  const sites = siteOptions(games);
  const totalText = handsTotalText(total);

  const tokens: Array<{ key: string; node: ReactNode }> = [
    {
      key: 'format',
      node: (
        <FilterToken
          tokenKey="format"
          display={formatText(filters.format)}
          caption="Format"
          muted={false}
          open={openKey === 'format'}
          onOpen={opener('format')}
        >
          {(close) => (
            <SingleChoiceList
              caption="Format"
              options={FORMAT_OPTIONS}
              chosen={filters.format}
              onCommit={(format) => {
                data.chooseFormat(format);
                close();
              }}
            />
          )}
        </FilterToken>
      ),
    },
    {
      key: 'card_game',
      node: (
        <FilterToken
          tokenKey="card_game"
          display={cardGameText(filters.card_game)}
          caption="Card game"
          muted={false}
          open={openKey === 'card_game'}
          onOpen={opener('card_game')}
        >
          {() => (
            <MultiChoiceList
              caption="Card game"
              options={GAME_OPTIONS}
              chosen={normalChoice(
                cardGameValues(filters.card_game),
                GAME_OPTIONS.map((o) => o.value),
              )}
              allLabel="All"
              onCommit={(choice) => data.change({ ...filters, card_game: choice.length === 0 ? ALL_GAMES : choice.join(',') })}
            />
          )}
        </FilterToken>
      ),
    },
    {
      key: 'table_size',
      node: (
        <FilterToken
          tokenKey="table_size"
          display={tableSizeText(filters.table_size)}
          caption="Table size"
          muted={tableSizeValues(filters.table_size).length === 0}
          open={openKey === 'table_size'}
          onOpen={opener('table_size')}
        >
          {() => (
            <MultiChoiceList
              caption="Table size"
              options={sizeOptions}
              chosen={normalChoice(
                tableSizeValues(filters.table_size),
                sizeOptions.map((o) => o.value),
              )}
              allLabel="All"
              onCommit={(choice) => data.change({ ...filters, table_size: choice.join(',') })}
            />
          )}
        </FilterToken>
      ),
    },
  ];
  if (!tournament) {
    tokens.push({
      key: 'lf_site',
      node: (
        <FilterToken
          tokenKey="lf_site"
          display={siteText(rooms)}
          caption="Site"
          muted={rooms.length === 0}
          open={openKey === 'lf_site'}
          onOpen={opener('lf_site')}
        >
          {() => <MultiChoiceList caption="Site" options={sites} chosen={rooms} allLabel="All sites" onCommit={onRooms} />}
        </FilterToken>
      ),
    });
  }
  tokens.push({
    key: 'lf_date',
    node: (
      <FilterToken
        tokenKey="lf_date"
        display={periodDisplay(period)}
        caption="Date"
        muted={period.kind === 'all'}
        open={openKey === 'lf_date'}
        onOpen={opener('lf_date')}
        width={272}
      >
        {(close) => <PeriodPicker caption="Date" period={period} onCommit={onPeriod} onClose={close} />}
      </FilterToken>
    ),
  });

  return (
    <Box data-testid="filter-bar" sx={{ display: 'flex', alignItems: 'center', gap: 1.5, minWidth: 0 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', flexWrap: 'nowrap', minWidth: 0 }}>
        {tokens.map((token, index) => (
          <Fragment key={token.key}>
            {index > 0 && (
              <Box component="span" aria-hidden sx={{ color: '#b4b4bb', px: 0.25 }}>
                ·
              </Box>
            )}
            {token.node}
          </Fragment>
        ))}
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.5, ml: 'auto' }}>
        {totalText && (
          <Box data-testid="hands-total" sx={{ fontSize: 12, fontWeight: 600, color: '#5c5c66', whiteSpace: 'nowrap' }}>
            {totalText}
          </Box>
        )}
        {controls}
      </Box>
    </Box>
  );
}
