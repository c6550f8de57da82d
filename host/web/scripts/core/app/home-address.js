// The page's usual address: the host first tries this port, and the browser
// keeps the data per address, so a page served on another port starts with
// a store of its own.

export const USUAL_PORT = 28461;

// What the empty-store notice adds for a page served elsewhere, or null.
export function otherAddressText(protocol, port) {
  if (protocol !== 'http:' || String(port) === String(USUAL_PORT)) return null;
  return 'این صفحه روی نشانی 127.0.0.1:' + port + ' باز شده است، نه روی نشانی همیشگی 127.0.0.1:' + USUAL_PORT
    + '؛ احتمالاً برنامه دیگری درگاه ' + USUAL_PORT + ' را گرفته است. اطلاعات نشانی همیشگی جداست و سر جای خود مانده است: '
    + 'برنامه‌ای را که آن درگاه را گرفته ببندید و Tovrelin را دوباره اجرا کنید.';
}
