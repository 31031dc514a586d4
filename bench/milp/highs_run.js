// One MPS model with HiGHS (npm package `highs`, WebAssembly, one thread) under a time limit.
// Prints "wall,status,objective": wall is the run alone (reading the model left out, as for
// the other solvers), status optimal|timelimit|<HiGHS's model status>.
//   node highs_run.js MODULE_DIR MODEL.mps[.gz] SECONDS
'use strict';
const fs = require('fs');
const zlib = require('zlib');
const path = require('path');

async function main() {
  const [moduleDir, file, seconds] = process.argv.slice(2);
  const load = require(path.join(moduleDir, 'node_modules', 'highs'));
  const highs = await load();
  let bytes = fs.readFileSync(file);
  if (file.endsWith('.gz')) bytes = zlib.gunzipSync(bytes);
  const model = highs.createModel({ format: 'mps', data: new Uint8Array(bytes) });
  try {
    model.options.set({ time_limit: Number(seconds), output_flag: false });
    const t0 = process.hrtime.bigint();
    const run = model.run();
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const codes = highs.constants.modelStatus;
    const name = Object.keys(codes).find((k) => codes[k] === run.modelStatus) || run.modelStatus;
    const status = name === 'optimal' ? 'optimal' : name === 'timeLimit' ? 'timelimit' : name;
    let obj = NaN;
    try { obj = Number(model.info.get('objective_function_value')); } catch (e) { /* no point */ }
    if (!Number.isFinite(obj)) obj = NaN;  // no point: HiGHS says Infinity
    console.log(`${wall.toFixed(4)},${status},${obj}`);
  } finally {
    model.dispose();
  }
}

main().catch((e) => { console.log(`NaN,error: ${String(e.message || e).replace(/[,\n]/g, ' ')},NaN`); });
