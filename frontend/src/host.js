// The shell's page-side script defines window.host and window.shell before this
// module runs. No guard: outside the shell a call throws, and the caller's error
// handling reports it.

export function getUrl() {
  return window.host.main.App.GetUrl()
}

export function toggleMaximise() {
  window.shell.toggleMaximise()
}

export function quit() {
  window.shell.quit()
}
