// While an upload runs, the webview asks the player to confirm leaving or reloading the page.
let holds = 0;

const confirmLeaving = (event: BeforeUnloadEvent) => {
  event.preventDefault();
  event.returnValue = '';
};

export const leaveGuard = {
  hold(): void {
    holds += 1;
    if (holds === 1) window.addEventListener('beforeunload', confirmLeaving);
  },
  release(): void {
    if (holds === 0) return;
    holds -= 1;
    if (holds === 0) window.removeEventListener('beforeunload', confirmLeaving);
  },
  get held(): boolean {
    return holds > 0;
  },
};
