// The editor's scope in the data pages' filter tokens: format, card game and table size, each any
// number of values ("All": any), joined by ",".
import { Box } from '@mui/material';
import { useCallback, useState } from 'react';
import { FORMAT_OPTIONS, GAME_OPTIONS, severalText, tableSizeOptions, tableSizeText, type TokenOption } from '../../lib/filterTokens';
import { MultiChoiceList } from '../../ui/dataFilters/ChoiceLists';
import { FilterToken } from '../../ui/dataFilters/FilterToken';
import { values_of, type Scope } from './editorModel';

type Field = keyof Scope;

const display = (value: string, options: TokenOption[]) => {
  const chosen = values_of(value);
  if (chosen.length === 0) return 'All';
  const labels = chosen.map((v) => options.find((o) => o.value.toUpperCase() === v)?.label ?? v);
  return labels.length === 1 ? labels[0] : severalText(labels);
};

export function ScopeBar({ scope, onScope }: { scope: Scope; onScope: (scope: Scope) => void }) {
  const [openKey, setOpenKey] = useState<Field | null>(null);
  const opener = useCallback((key: Field) => (open: boolean) => setOpenKey((current) => (open ? key : current === key ? null : current)), []);
  // 8MAX stands for the full ring when the first chosen format is MTT; no format counts as Cash.
  const sizes = tableSizeOptions((values_of(scope.format)[0] ?? 'CASH') === 'MTT');
  const fields: { key: Field; caption: string; options: TokenOption[]; text: string }[] = [
    { key: 'format', caption: 'Format', options: FORMAT_OPTIONS, text: display(scope.format, FORMAT_OPTIONS) },
    { key: 'card_game', caption: 'Card game', options: GAME_OPTIONS, text: display(scope.card_game, GAME_OPTIONS) },
    { key: 'table_size', caption: 'Table size', options: sizes, text: tableSizeText(scope.table_size) },
  ];
  return (
    <Box data-testid="scope-bar" sx={{ display: 'flex', alignItems: 'center', gap: 0.5 }}>
      {fields.map(({ key, caption, options, text }) => (
        <FilterToken key={key} tokenKey={key} display={text} caption={caption} muted={false} open={openKey === key} onOpen={opener(key)}>
          {() => (
            <MultiChoiceList
              caption={caption}
              options={options}
              chosen={values_of(scope[key]).map((v) => options.find((o) => o.value.toUpperCase() === v)?.value ?? v)}
              allLabel="All"
              onCommit={(choice) => onScope({ ...scope, [key]: choice.join(',') })}
            />
          )}
        </FilterToken>
      ))}
    </Box>
  );
}
