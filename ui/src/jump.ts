// Bringing a transcript line into view: the document region scrolls so that the line with the
// anchor L<n> sits in the middle. Nothing happens when the line is not on the page.
export function scrollToLine(anchor: string): void {
  const el = document.getElementById(anchor);
  el?.scrollIntoView({ block: 'center', behavior: 'auto' });
}
