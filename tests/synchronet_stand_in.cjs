// Runs a Synchronet module under node, with the few objects of Synchronet's
// own that the board's module uses standing in: load(), bbs (the node's
// number, exec() through sh, the errorlevel), user (the names) and console
// (what the caller's terminal supports, printfile()). Prints what the
// module did: what its command wrote, its exit code and each file shown.
//
//   node synchronet_stand_in.cjs MODULE NODE ansi|plain NAME
"use strict";
const fs = require("fs");
const vm = require("vm");
const child = require("child_process");

const [modulePath, node, terminal, name] = process.argv.slice(2);
const flags = {EX_NATIVE: 1 << 0, EX_SH: 1 << 1, USER_ANSI: 1 << 2, P_NOATCODES: 1 << 3};
const lines = [];
const bbs = {
    node_num: Number(node),
    errorlevel: -1,
    exec(command, mode) {
        if ((mode & (flags.EX_NATIVE | flags.EX_SH)) != (flags.EX_NATIVE | flags.EX_SH))
            throw new Error("bbs.exec without EX_NATIVE | EX_SH: " + mode);
        const run = child.spawnSync("sh", ["-c", command], {encoding: "latin1"});
        lines.push("exec stdout: " + run.stdout, "exec stderr: " + run.stderr);
        this.errorlevel = run.status;
        lines.push("errorlevel: " + run.status);
        return run.status;
    },
};
const context = Object.assign({}, flags, {
    load(file) {
        if (file != "sbbsdefs.js")
            throw new Error("load of " + file);
    },
    bbs,
    user: {name, alias: "ALVO"},
    console: {
        term_supports(what) { return what == flags.USER_ANSI && terminal == "ansi"; },
        printfile(file, mode) {
            lines.push("printfile: " + file + (mode == flags.P_NOATCODES ? " P_NOATCODES" : " mode " + mode));
        },
    },
});
vm.runInNewContext(fs.readFileSync(modulePath, "utf8"), context, {filename: modulePath});
process.stdout.write(lines.join("\n") + "\n");
