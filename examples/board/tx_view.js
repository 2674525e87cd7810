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
// failed, TX_VIEW's own text after it.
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
bbs.exec("PATH=" + quoted(PATH) + "; rm -f " + quoted(dir + "/TX_VIEW.ANS") + " " + quoted(dir + "/TX_VIEW.ASC") + "; "
         + "out=$(" + [TX_VIEW, dir, LOGS + "/UPLOADS.LOG", LOGS + "/DOWNLOAD.LOG", NAME]
                          .map(quoted).join(" ") + " 2>&1); code=$?; "
         + "printf '%s node %s user %s exit %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" "
         + bbs.node_num + " " + quoted(NAME) + " $code >>" + errors + "; "
         + "[ $code -eq 0 ] || printf '%s\\n' \"$out\" >>" + errors + "; exit $code",
         EX_NATIVE | EX_SH);
if (bbs.errorlevel == 0)
    console.printfile(page, P_NOATCODES);  // no @-codes from the file names
