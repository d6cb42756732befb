// The page's variants, from a query: ?title=, ?clock= (its text), ?late= (a
// colour, below the fold) and ?taller= (pixels added under the clock: the
// clock and the page grow). A plain script: page.html runs it, and
// Vitest's browser tests import it.
window.applyVariant = (doc, query) => {
  const q = new URLSearchParams(query);
  if (q.has('title')) doc.getElementById('title').textContent = q.get('title');
  if (q.has('clock')) doc.getElementById('clock').textContent = q.get('clock');
  if (q.has('late')) doc.getElementById('late').style.background = q.get('late');
  if (q.has('taller')) doc.getElementById('clock').style.paddingBottom = `${q.get('taller')}px`;
};
