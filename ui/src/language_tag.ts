// The chart library formats numbers in the page's language from the moment it loads. A window
// started under LANG=C or POSIX hands the web view the language "C", which Intl refuses, and the
// whole interface would fail to load: such a page is given the interface's own, US English.
// Imported first, so it runs before any module that reads the language.
try {
  new Intl.NumberFormat(navigator.language);
} catch {
  Object.defineProperty(navigator, 'language', { value: 'en-US', configurable: true });
}
