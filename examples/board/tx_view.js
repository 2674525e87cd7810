// tx_view.js: Synchronet module that shows the caller the statistics page
// of their uploads and downloads. Save it as /sbbs/mods/tx_view.js, and in
// SCFG (External Programs, Online Programs) add a program whose command
// line is ?tx_view.
//
// It runs TX_VIEW into the node's own text directory, then shows the page
// with ANSI colour or plain, as the caller's terminal takes it. The node's
// old pages are removed first, so that a failed run never shows the last
// caller's. Nothing TX_VIEW says reaches the caller: the error file gets
// one line a run (date, node, user, exit code) and, only when the run
// failed, TX_VIEW's own text after it, a line of it a line.
load("sbbsdefs.js");

// Where the program, the logs and the nodes' text directories are: tx_view
// where the package puts it (/usr/bin) or a build from the sources
// (/usr/local/bin).
var PATH = "/usr/local/bin:/usr/bin:/bin";
var TX_VIEW = "tx_view";
var LOGS = "/bbs/logs";
var TXT = "/bbs/txt";
var ERRORS = "/bbs/logs/tx_view.err";
// The name the door writes in its logs: the user's real name (user.name),
// or the alias (user.alias) where the door's drop file carries aliases.
var NAME = user.name;

// One word for sh, whatever the text holds: in single quotes, each single
// quote written as '\''.
function quoted(text) {
    return "'" + String(text).replace(/'/g, "'\\''") + "'";
}

var dir = TXT + "/node" + bbs.node_num;
var page = dir + (console.term_supports(USER_ANSI) ? "/TX_VIEW.ANS" : "/TX_VIEW.ASC");
var errors = quoted(ERRORS);
// bbs.exec takes the whole command (one of 3,000 characters passed
// intact on Synchronet 3.22): the 100-character cut is that of an
// External Program's command line, and does not apply here. TX_VIEW's
// console text has CR LF line ends, blank lines, and a message that
// follows "Scanning FILE" on its line: the error file gets each as a line
// of its own.
// TX_VIEW finds the name anywhere in a line: a name with no letter in it
// (digits, a dash, blanks) would be found in nearly every line of the logs,
// so it gets no page (exit code 1), as with the drop-file wrapper.
var run = /[A-Za-z\u0080-\uffff]/.test(String(NAME))
    ? "out=$(" + [TX_VIEW, dir, LOGS + "/UPLOADS.LOG", LOGS + "/DOWNLOAD.LOG", NAME]
                     .map(quoted).join(" ") + " 2>&1); code=$?; "
    : "out='the name has no letter in it'; code=1; ";
bbs.exec("PATH=" + quoted(PATH) + "; rm -f " + quoted(dir + "/TX_VIEW.ANS") + " " + quoted(dir + "/TX_VIEW.ASC") + "; "
         + run
         + "printf '%s node %s user %s exit %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" "
         + bbs.node_num + " " + quoted(NAME) + " $code >>" + errors + "; "
         + "[ $code -eq 0 ] || printf '%s\\n' \"$out\" | tr -d '\\r' | sed -e 's/\\(.\\)\\(Could not \\)/\\1\\\n\\2/' "
         + "-e 's/\\(.\\)\\(Runtime error \\)/\\1\\\n\\2/' -e '/^$/d' >>" + errors + "; exit $code",
         EX_NATIVE | EX_SH);

// The page as it is, byte for byte. Each "Press RETURN to continue" line
// ends in a Ctrl-A, the page's own "wait for Return". The board's display
// functions take Ctrl-A for the start of one of its codes (printfile with
// P_OPENCLOSE: Ctrl-A LF hides the rest from callers without flag J;
// line by line it shows a stray glyph), so the page goes out through
// console.write, which sends every byte as it is (the board only turns
// CP437 into UTF-8 for a UTF-8 terminal), and each Ctrl-A becomes a wait
// for Return that shows nothing.
function show(file) {
    var f = new File(file);
    if (!f.open("rb"))
        return;
    var text = f.read();
    f.close();
    var parts = text.split("\x01");
    for (var i = 0; i < parts.length; i++) {
        if (i > 0) {
            var key;
            do
                key = console.getkey(K_NOSPIN);
            while (bbs.online && key != "\r" && key != "\n");
            if (!bbs.online)
                return;
        }
        console.write(parts[i]);
    }
}

// What the caller typed before the page is there is no answer to it: on a
// list of fewer than ten programs the board takes the program's number
// without a Return, and the Return typed after it would end the first wait.
if (bbs.errorlevel == 0) {
    console.clearkeybuffer();
    show(page);
}
