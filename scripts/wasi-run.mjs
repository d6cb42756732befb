// Runs a WebAssembly program built for WASI under node, as a command runs:
// its arguments, this process's environment, the current folder (and the
// root) to read and write in, and its exit status.
//   node scripts/wasi-run.mjs PROGRAM.wasm [ARGS...]
import { readFile } from "node:fs/promises";
import process from "node:process";
import { WASI } from "node:wasi";

process.removeAllListeners("warning");  // WASI is marked experimental in node 20
const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
    version: "preview1",
    args: [program, ...args],
    env: process.env,
    preopens: { ".": process.cwd() },
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
