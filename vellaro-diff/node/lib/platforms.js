'use strict';
// The platforms a program is built for: the package that holds each, what
// npm is told to install it on, and the program's file in it. The packing
// script makes the packages from this table, and the wrapper looks for them
// by it.

const PLATFORMS = [
  {
    key: 'linux-x64',
    os: 'linux',
    cpu: 'x64',
    // One static program runs on glibc and on musl alike.
    libc: ['glibc', 'musl'],
    program: 'vellaro-diff',
    release: 'linux-x64/vellaro-diff',
  },
  {
    key: 'linux-arm64',
    os: 'linux',
    cpu: 'arm64',
    libc: ['glibc', 'musl'],
    program: 'vellaro-diff',
    release: 'linux-arm64/vellaro-diff',
  },
  {
    key: 'win32-x64',
    os: 'win32',
    cpu: 'x64',
    libc: null,
    program: 'vellaro-diff.exe',
    release: 'win32-x64/vellaro-diff.exe',
  },
  // Built here but not run here: checked by their file's form, then by
  // their own self-check on the user's machine before first use.
  {
    key: 'win32-arm64',
    os: 'win32',
    cpu: 'arm64',
    libc: null,
    program: 'vellaro-diff.exe',
    release: 'win32-arm64/vellaro-diff.exe',
  },
  {
    key: 'darwin-x64',
    os: 'darwin',
    cpu: 'x64',
    libc: null,
    program: 'vellaro-diff',
    release: 'darwin-x64/vellaro-diff',
  },
  {
    key: 'darwin-arm64',
    os: 'darwin',
    cpu: 'arm64',
    libc: null,
    program: 'vellaro-diff',
    release: 'darwin-arm64/vellaro-diff',
  },
];

function packageName(platform) {
  return `@vellaro-diff/${platform.key}`;
}

// The entry for this process's platform, or undefined.
function currentPlatform() {
  const key = `${process.platform}-${process.arch}`;
  return PLATFORMS.find((p) => p.key === key);
}

module.exports = { PLATFORMS, packageName, currentPlatform };
