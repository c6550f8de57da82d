// A pause until the next task, so that the page answers input and draws
// between the pieces of a long step.

export function nextTask() {
  return new Promise((resolve) => setTimeout(resolve));
}
