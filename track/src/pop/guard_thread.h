#pragma once
// The input-guard thread: watches every key and button of the desktop and hands each to the
// input guard, holding input while a guard entry is young.
namespace selvanite::pop {

// Never returns while it can watch. Without a desktop, or when the desktop cannot watch input,
// it logs "guard: input hooks refused (keys false, mouse false)" and ends: no key or click is
// then dropped, no hook hotkey runs, and only the pop's button poll stamps input.
void guard_hooks_thread();

}  // namespace selvanite::pop
