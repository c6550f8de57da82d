// The one point every group change and group delete passes just before it
// touches the data (`reason` says which). A safety copy of the whole data
// belongs here; until one is taken, it lets every change through. A
// rejection stops the change before anything is written.

// eslint-disable-next-line no-unused-vars
export async function beforeGroupChange(reason) {}
