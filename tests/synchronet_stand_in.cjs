// Runs a Synchronet module under node, with the few objects of Synchronet's
// own that the board's module uses standing in: load(), bbs (the node's
// number, exec() through sh, the errorlevel, online), user (the names),
// console (what the caller's terminal supports, write(), getkey(),
// clearkeybuffer(), printfile()) and File (open, read, close of a file). Prints what the
// module did: what its command wrote, its exit code and each file shown
// with printfile. With SCREEN given, what the caller is sent goes there,
// byte for byte, with a NUL where the caller is asked for a key (the
// stand-in answers Return).
//
//   node synchronet_stand_in.cjs MODULE NODE ansi|plain NAME [SCREEN]
"use strict";
const fs = require("fs");
const vm = require("vm");
const child = require("child_process");

const [modulePath, node, terminal, name, screenPath] = process.argv.slice(2);
const flags = {EX_NATIVE: 1 << 0, EX_SH: 1 << 1, USER_ANSI: 1 << 2, P_NOATCODES: 1 << 3, P_OPENCLOSE: 1 << 4,
               K_NONE: 0, K_NOSPIN: 1 << 5};
const lines = [];
let screen = "";
const bbs = {
    node_num: Number(node),
    errorlevel: -1,
    online: 1,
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
// Synchronet's File: a file's bytes as a string of one character a byte.
class File {
    constructor(path) { this.name = path; this.data = null; }
    open(mode) {
        if (mode != "rb" && mode != "r")
            throw new Error("File.open mode " + mode);
        try {
            this.data = fs.readFileSync(this.name).toString("latin1");
        } catch (e) {
            return false;
        }
        return true;
    }
    read() {
        if (this.data === null)
            throw new Error("File.read of a file not open: " + this.name);
        const all = this.data;
        this.data = "";
        return all;
    }
    close() { this.data = null; }
}
const context = Object.assign({}, flags, {
    load(file) {
        if (file != "sbbsdefs.js")
            throw new Error("load of " + file);
    },
    bbs,
    File,
    user: {name, alias: "ALVO"},
    console: {
        line_counter: 0,
        term_supports(what) { return what == flags.USER_ANSI && terminal == "ansi"; },
        write(text) { screen += String(text); },
        getkey(mode) { screen += "\0"; return "\r"; },
        clearkeybuffer() {},
        printfile(file, mode) {
            lines.push("printfile: " + file + (mode == flags.P_NOATCODES ? " P_NOATCODES" : " mode " + mode));
        },
    },
});
vm.runInNewContext(fs.readFileSync(modulePath, "utf8"), context, {filename: modulePath});
if (screenPath)
    fs.writeFileSync(screenPath, Buffer.from(screen, "latin1"));
else if (screen)
    lines.push("written: " + screen.length + " bytes");
process.stdout.write(lines.join("\n") + "\n");
