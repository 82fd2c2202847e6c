// Whether every text inside an element stays in it: each text's visible part (what its clipping
// boxes, the element's own included, leave of it) must lie within the element's box.
import type { Locator } from 'playwright-core';

/** The texts whose visible part leaves the element's box, with by how many pixels. */
export function textsOutside(box: Locator): Promise<string[]> {
  return box.evaluate((root) => {
    const outer = root.getBoundingClientRect();
    const found: string[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent?.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const rect of range.getClientRects()) {
        if (rect.width === 0 || rect.height === 0) continue;
        let { left, right, top, bottom } = rect;
        for (let at = node.parentElement; at; at = at === root ? null : at.parentElement) {
          if (getComputedStyle(at).overflowX === 'visible') continue;
          const clip = at.getBoundingClientRect();
          left = Math.max(left, clip.left);
          right = Math.min(right, clip.right);
          top = Math.max(top, clip.top);
          bottom = Math.min(bottom, clip.bottom);
        }
        if (right <= left || bottom <= top) continue;
        const beyond = Math.max(outer.left - left, right - outer.right, outer.top - top, bottom - outer.bottom);
        if (beyond > 0.5) found.push(`${node.textContent.slice(0, 60)} (${Math.ceil(beyond)} px out)`);
      }
    }
    return found;
  });
}
