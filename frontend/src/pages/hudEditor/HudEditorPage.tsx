// The main window's "HUD" page: per format, card game and table size, what the overlay panels show.
// Every change stores the whole list of definitions and hands it to the native side at once.
import { Box, Button, Card, Divider, IconButton, ListItemText, Menu, MenuItem, Popover, TextField, Tooltip, Typography } from '@mui/material';
import { useCallback, useEffect, useEffectEvent, useMemo, useRef, useState, type MouseEvent } from 'react';
import { errorText, invoke, listen, type Unlisten } from '../../lib/bridge';
import { HudPanel } from '../../lib/hud/HudPanel';
import { is_line_stat, positions_for } from '../../lib/hud/lineStats';
import {
  builtin_templates,
  isRecord,
  is_separator,
  is_text_cell,
  new_cell_id,
  popup_kind,
  popup_target,
  read_definition,
  read_seat,
  type HudDefinition,
  type HudTemplate,
  type PopupTarget,
  type Seat,
} from '../../lib/hud/model';
import { loadHudDefinitions, loadHudTemplates, saveHudDefinitions, saveHudTemplates } from '../../lib/hudDefinitions';
import { PageTopBar, TitleBar } from '../../ui/TitleBar';
import { OpponentPopup } from '../../ui/opponentStats/OpponentPopup';
import {
  add_cell,
  add_row,
  add_text,
  all_custom_stats,
  apply_template,
  cell_name,
  change_conditions,
  chip_value,
  edit_list,
  holds,
  insert_row,
  OPENING_SCOPE,
  remove_cell,
  remove_own,
  remove_row,
  rename_stat,
  resolve_scope,
  rows_after_drop,
  rows_with_draft,
  save_template,
  scope_game,
  scope_size,
  set_look,
  set_popup,
  type DraftText,
  type Patch,
  type Scope,
} from './editorModel';
import { InspectorCard } from './InspectorCard';
import type { Nodes } from './lineBuilder';
import { NewStatCard } from './NewStatCard';
import { PanelCard, type Selection } from './PanelCard';
import { ScopeBar } from './ScopeBar';
import { ShrinkToFit } from './ShrinkToFit';

interface Preview {
  seat: Seat;
  site: string;
  reference: unknown;
}

const POPUP_SIZES = { preflop: [660, 620], postflop: [900, 430], results: [1040, 760] } as const;
const EMPTY_SEAT: Seat = { seat: '0', place: 0, name: '', hero: false, pos: '', cards: [], hands: 0, stack_bb: null, stats: {}, sides: {} };

const scopeQuery = (scope: Scope) => `format=${scope.format}&card_game=${scope.card_game}&table_size=${scope.table_size}`;

/** A GET to the web service whose reply counts only for the query it was asked for. */
function useServiceQuery(path: string | null, failureLine: string, take: (body: unknown) => boolean) {
  // Only the query starts a request; the reply goes to the caller's latest handler.
  const onReply = useEffectEvent(take);
  const onFailure = useEffectEvent((error: unknown) => console.error(failureLine, error));
  useEffect(() => {
    if (path === null) return;
    let live = true;
    void (async () => {
      try {
        const reply = await fetch(path);
        if (!reply.ok) throw new Error(String(reply.status));
        const body: unknown = await reply.json();
        if (live && !onReply(body)) throw new Error('the reply has the wrong shape');
      } catch (error) {
        if (live) onFailure(error);
      }
    })();
    return () => {
      live = false;
    };
  }, [path]);
}

export default function HudEditorPage() {
  const [definitions, setDefinitions] = useState<HudDefinition[] | null>(null);
  const [readFailed, setReadFailed] = useState(false);
  const [scope, setScope] = useState<Scope>(OPENING_SCOPE);
  const [nodes, setNodes] = useState<Nodes>({});
  const [serverStats, setServerStats] = useState<string[]>([]);
  const [selection, setSelection] = useState<Selection>(null);
  const [editing, setEditing] = useState<string | null>(null);
  // A text cell added from the menu is stored only once it holds text: an add left empty leaves
  // the definitions as they were.
  const [draft, setDraft] = useState<DraftText | null>(null);
  const [addMenu, setAddMenu] = useState<number | null>(null);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [popup, setPopup] = useState<{ at: HTMLElement; target: PopupTarget; size: readonly [number, number] } | null>(null);
  // While a chip is dragged, the rows as the drag has them: the preview shows them before the drop.
  const [dragRows, setDragRows] = useState<string[][] | null>(null);

  const read = useCallback(async () => {
    setReadFailed(false);
    const loaded = await loadHudDefinitions();
    if (loaded.ok) setDefinitions(loaded.value.map(read_definition));
    else {
      console.error('[selvanite] HUDs not read', loaded.error);
      setReadFailed(true);
    }
  }, []);

  useEffect(() => {
    void read();
    let live = true;
    let end: Unlisten | null = null;
    listen<unknown>('hud-defs-save', (list) => {
      if (live && Array.isArray(list)) setDefinitions(list.filter(isRecord).map(read_definition));
    }).then(
      (unlisten) => (live ? (end = unlisten) : unlisten()),
      (error) => console.error('[selvanite] hud-defs-save not heard', error),
    );
    return () => {
      live = false;
      end?.();
    };
  }, [read]);

  const { own, shown } = useMemo(() => resolve_scope(definitions, scope), [definitions, scope]);
  const list = definitions ?? [];

  const save = (next: HudDefinition[]) => {
    setDefinitions(next);
    void saveHudDefinitions(next);
    invoke('hud_defs', { huds: next }).catch((error) => console.error('[selvanite] hud_defs', errorText(error)));
  };
  // Nothing is stored before the player's definitions were read: a save would put the default
  // alone over them.
  const edit = (patch: Patch | null) => {
    if (!definitions || !patch) return;
    const next = edit_list(definitions, scope, patch, () => crypto.randomUUID());
    if (next) save(next);
  };

  useServiceQuery(`/api/stats/hud/nodes?${scopeQuery(scope)}`, '[selvanite] HUD lines not read', (body) => {
    if (!isRecord(body) || !isRecord(body.nodes) || !Array.isArray(body.stats)) return false;
    setNodes(Object.fromEntries(Object.entries(body.nodes).filter(([, node]) => isRecord(node))) as Nodes);
    setServerStats(body.stats.filter((s): s is string => typeof s === 'string'));
    return true;
  });
  const lines = (shown?.stats ?? []).filter((s) => is_line_stat(s.seq)).map((s) => `&line=${encodeURIComponent(s.seq)}`);
  useServiceQuery(shown ? `/api/stats/hud/preview?${scopeQuery(scope)}${lines.join('')}` : null, '[selvanite] HUD preview not read', (body) => {
    if (!isRecord(body)) return false;
    const seat = isRecord(body.opponent) ? read_seat({ ...body.opponent, seat: 0, place: 0, hero: false }) : null;
    const site = isRecord(body.opponent) && typeof body.opponent.site === 'string' ? body.opponent.site : '';
    setPreview(seat ? { seat, site, reference: body.reference } : null);
    return true;
  });

  const selected = selection && 'stat' in selection ? selection.stat : null;
  const removeSelected = () => {
    if (!shown || selected === null) return;
    edit(remove_cell(shown, selected));
    setSelection(null);
  };
  const removeRef = useRef(removeSelected);
  removeRef.current = removeSelected;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Delete' && event.key !== 'Backspace') return;
      const target = event.target as HTMLElement | null;
      if (target?.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]')) return;
      removeRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const changeScope = (next: Scope) => {
    setScope(next);
    setSelection(null);
    setDraft(null);
    setEditing(null);
    setAddMenu(null);
  };

  const name = (cell: string) => cell_name(cell, shown, list);
  const seat = preview?.seat ?? null;

  const bar = (
    <PageTopBar
      centerAlign="start"
      center={
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 2 }}>
          <Typography sx={{ fontWeight: 700, fontSize: 16 }}>HUD</Typography>
          <ScopeBar scope={scope} onScope={changeScope} />
        </Box>
      }
      right={
        shown ? (
          <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
            <TemplatesMenu
              shown={shown}
              onApply={(template) => {
                edit(apply_template(shown, template));
                setSelection(null);
              }}
            />
            {own && own.id !== 'default' && (
              <Tooltip title="Back to the HUD of the wider tables">
                <Button size="small" color="error" onClick={() => definitions && save(remove_own(definitions, scope) ?? definitions)}>
                  Delete HUD
                </Button>
              </Tooltip>
            )}
          </Box>
        ) : undefined
      }
    />
  );

  if (!definitions || !shown) {
    return (
      <TitleBar bar={bar}>
        {readFailed && (
          <Box data-testid="page-hud" className="sv-page-body" sx={{ p: 3, display: 'flex', alignItems: 'center', gap: 2 }}>
            <Typography color="error">Your HUDs could not be read.</Typography>
            <Button variant="outlined" size="small" onClick={() => void read()}>
              Try again
            </Button>
          </Box>
        )}
      </TitleBar>
    );
  }

  const inspected = selected !== null && holds(shown.rows, selected) && !is_separator(selected) && !is_text_cell(selected) ? selected : null;
  const addRow = selection && 'add' in selection ? selection.add : null;
  const clickable = (cell: string) => seat !== null && popup_kind(cell, shown) !== null;

  const openPreviewPopup = (event: MouseEvent<HTMLElement>) => {
    const element = (event.target as Element).closest<HTMLElement>('[data-stat]');
    const cell = element?.dataset.stat;
    if (!element || !cell || !preview) return;
    const kind = popup_kind(cell, shown);
    if (!kind) return;
    const size = scope_size(scope);
    const target = popup_target(kind, preview.seat, cell, shown, { site: preview.site, size, variant: scope_game(scope)?.variant }, preview.reference);
    setPopup({ at: element, target, size: POPUP_SIZES[kind] });
  };

  return (
    <TitleBar bar={bar}>
      <Box
        data-testid="page-hud"
        className="sv-page-body"
        sx={{ p: 2, display: 'flex', gap: 2, alignItems: 'flex-start', '@media (max-width: 760px)': { flexDirection: 'column' } }}
      >
        <Box sx={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 2, width: '100%' }}>
          <PanelCard
            rows={rows_with_draft(shown.rows, draft)}
            selection={selection}
            editing={editing}
            texts={draft ? { ...shown.texts, [draft.id]: draft.text } : (shown.texts ?? {})}
            addMenu={addMenu}
            cellName={name}
            chipValue={(cell) => chip_value(cell, seat)}
            onChip={(cell) => {
              if (is_text_cell(cell)) {
                setSelection(null);
                setEditing(cell);
              } else setSelection(selected === cell ? null : { stat: cell });
            }}
            onRemove={(cell) => {
              edit(remove_cell(shown, cell));
              setSelection(null);
            }}
            onAddMenu={setAddMenu}
            onStat={(row) => {
              setAddMenu(null);
              setSelection({ add: row });
            }}
            onText={(row) => {
              setAddMenu(null);
              const id = new_cell_id('txt');
              setDraft({ row, id, text: '' });
              setSelection(null);
              setEditing(id);
            }}
            onInsertRow={(index) => {
              edit(insert_row(shown, index));
              setSelection(null);
              setAddMenu(index);
            }}
            onRemoveRow={(index) => {
              edit(remove_row(shown, index));
              setAddMenu(null);
            }}
            onAddRow={() => {
              edit(add_row(shown));
              setSelection(null);
            }}
            onTextChange={(cell, text) => {
              if (draft?.id !== cell) edit({ texts: { ...shown.texts, [cell]: text } });
              else if (text.trim() === '') setDraft({ ...draft, text });
              else {
                edit(add_text(shown, { ...draft, text }));
                setDraft(null);
              }
            }}
            onTextDone={(cell) => {
              setEditing(null);
              if (draft?.id === cell) setDraft(null);
              else if ((shown.texts?.[cell] ?? '').trim() === '') edit(remove_cell(shown, cell));
            }}
            onDrop={(rows) => edit({ rows: rows_after_drop(shown, rows) })}
            onDragRows={setDragRows}
          />
          {inspected !== null && (
            <InspectorCard
              cell={inspected}
              shown={shown}
              name={name(inspected)}
              scope={scope}
              seat={seat}
              site={preview?.site ?? ''}
              reference={preview?.reference}
              onRename={(label) => edit(rename_stat(shown, inspected, label))}
              onPopup={(choice) => edit(set_popup(shown, inspected, choice))}
              onLook={(look) => edit(set_look(shown, inspected, look))}
              onConditions={(next) => {
                edit(change_conditions(shown, inspected, next));
                setSelection({ stat: next });
              }}
              onRemove={() => {
                edit(remove_cell(shown, inspected));
                setSelection(null);
              }}
            />
          )}
          {addRow !== null && (
            <NewStatCard
              key={addRow}
              nodes={nodes}
              serverStats={serverStats}
              customStats={all_custom_stats(list)}
              tableSize={scope.table_size}
              positions={positions_for(scope.table_size)}
              held={(cell) => holds(shown.rows, cell)}
              cellName={name}
              onAdd={(cell) => {
                edit(add_cell(shown, list, cell, addRow));
                setSelection({ stat: cell });
              }}
            />
          )}
        </Box>
        <Card sx={{ width: 280, flex: 'none', p: 2, '@media (max-width: 760px)': { width: '100%', boxSizing: 'border-box' } }}>
          <Typography sx={{ fontWeight: 700, fontSize: 15, mb: 1.5 }}>Preview</Typography>
          <Box
            className="hud-preview"
            data-testid="hud-preview"
            title={seat ? `${seat.name} · ${preview?.site ?? ''} · ${seat.hands} hands` : undefined}
            onClick={openPreviewPopup}
            sx={{ background: '#2b2b30', minHeight: 96, p: 2, borderRadius: '6px', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
          >
            <ShrinkToFit>
              <HudPanel
                seat={seat ?? EMPTY_SEAT}
                rows={(dragRows ?? shown.rows).filter((r) => r.length > 0)}
                definition={shown}
                clickable={clickable}
                style={{ position: 'static', transform: 'none', cursor: 'default' }}
              />
            </ShrinkToFit>
          </Box>
        </Card>
      </Box>
      <Popover
        open={popup !== null}
        anchorEl={popup?.at}
        onClose={() => setPopup(null)}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'right' }}
        transformOrigin={{ vertical: 'top', horizontal: 'left' }}
        slotProps={{
          paper: {
            sx: { width: popup?.size[0], height: popup?.size[1], maxWidth: '92vw', maxHeight: '86vh', p: 2, overflow: 'auto', boxSizing: 'border-box' },
          },
        }}
      >
        {popup && <OpponentPopup target={popup.target} />}
      </Popover>
    </TitleBar>
  );
}

function TemplatesMenu({ shown, onApply }: { shown: HudDefinition; onApply: (template: HudTemplate) => void }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  // null until the stored templates were read: nothing is stored over them before that.
  const [stored, setStored] = useState<HudTemplate[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [label, setLabel] = useState('');

  const read = useCallback(async () => {
    setFailed(false);
    const loaded = await loadHudTemplates();
    if (loaded.ok) setStored(loaded.value);
    else {
      console.error('[selvanite] HUD templates not read', loaded.error);
      setFailed(true);
    }
  }, []);
  useEffect(() => void read(), [read]);

  const store = (next: HudTemplate[]) => {
    setStored(next);
    void saveHudTemplates(next);
  };
  const apply = (template: HudTemplate) => {
    setAnchor(null);
    onApply(template);
  };

  return (
    <>
      <Button size="small" variant="outlined" onClick={(e) => setAnchor(e.currentTarget)}>
        Templates
      </Button>
      <Menu
        anchorEl={anchor}
        open={anchor !== null}
        onClose={() => setAnchor(null)}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'right' }}
        transformOrigin={{ vertical: 'top', horizontal: 'right' }}
      >
        {builtin_templates.map((t) => (
          <MenuItem key={t.label} onClick={() => apply(t)}>
            {t.label}
          </MenuItem>
        ))}
        {stored && stored.length > 0 && <Divider />}
        {stored?.map((t) => (
          <MenuItem key={t.label} onClick={() => apply(t)}>
            <ListItemText>{t.label}</ListItemText>
            <IconButton
              size="small"
              aria-label="Delete"
              title="Delete"
              onClick={(e) => {
                e.stopPropagation();
                store(stored.filter((s) => s !== t));
              }}
            >
              ×
            </IconButton>
          </MenuItem>
        ))}
        {failed && (
          <MenuItem onClick={() => void read()}>
            <ListItemText secondary="Your templates could not be read">Try again</ListItemText>
          </MenuItem>
        )}
        <Box sx={{ display: 'flex', gap: 1, px: 2, py: 1 }} onKeyDown={(e) => e.stopPropagation()}>
          <TextField size="small" placeholder="New template" value={label} onChange={(e) => setLabel(e.target.value)} />
          <Button
            size="small"
            disabled={label.trim() === '' || stored === null}
            onClick={() => {
              if (!stored) return;
              store(save_template(stored, label, shown));
              setLabel('');
            }}
          >
            Save
          </Button>
        </Box>
      </Menu>
    </>
  );
}
