@echo off
rem TX_DOOR.CMD NODE DROPFILE
rem
rem Writes the caller's statistics page into the node's own text directory
rem (TXT\NODEn below: TX_VIEW.ANS with ANSI colour, TX_VIEW.ASC plain),
rem for the board to show. DROPFILE is DOOR.SYS (the full name on line 10)
rem or a DORINFOn.DEF (the first and last name on lines 7 and 8). The
rem node's old pages are removed first, so that a failed run never shows
rem the last caller's. Nothing TX_VIEW says reaches the caller: ERRORS gets
rem one line a run (date, node, user, exit code) and, only when the run
rem failed, TX_VIEW's own text after it, a line of it a line. The exit code
rem is TX_VIEW's, or 1 when the drop file gives no name or one with no
rem letter in it, no node is given, or the node is no number (which would
rem name another directory than a node's). While it runs, TX_VIEWn.OUT and
rem TX_VIEWn.ENT (n the node) stand beside the logs.
rem
rem The caller chose the name: no byte of it may change what a command here
rem does. Delayed expansion stays off, so that nothing in a value is ever
rem expanded; the name is held in variables set from FOR /F and never
rem written as a variable (%TXNAME_%) in a command, which cmd would parse
rem with the name in it. A command gets it as a FOR variable, from the
rem listing SET itself makes of the variable: cmd puts a FOR variable's
rem value in once it has parsed the command. TX_VIEW gets its words as
rem arguments and joins them with single blanks, as with any name; a double
rem quote in a name is taken by the C runtime's rules for arguments and
rem does not reach TX_VIEW, and so are "=" signs that begin it.
setlocal DisableDelayedExpansion
rem Where the programs, the logs and the nodes' text directories are.
set "BIN=C:\BBS\BIN"
set "LOGS=C:\BBS\LOGS"
set "TXT=C:\BBS\TXT"
set "ERRORS=C:\BBS\LOGS\TX_VIEW.ERR"

set "NODE=%~1"
set "DROP=%~2"
rem Any byte but a digit in the node makes FOR /F find a token.
set "NOT_A_NUMBER="
if defined NODE for /f "delims=0123456789" %%C in ("%NODE%") do set "NOT_A_NUMBER=1"
if defined NOT_A_NUMBER (
  >> "%ERRORS%" echo %DATE% %TIME% node %NODE% user  exit 1
  >> "%ERRORS%" echo node %NODE% is no number
  exit /b 1
)
rem cmd reads a file, and writes one, in the console's code page (the OEM
rem one: 437 on an English Windows), while TX_VIEW.EXE, as any Windows
rem program, takes its arguments in the ANSI one (1252): between the two a
rem name's letters past 127 would change. So the drop file is read, and the
rem name written into ERRORS, in the ANSI code page, and the console gets
rem its own back before the end. Where either cannot be told (no console,
rem or Wine's cmd, which reads a file's bytes as Latin-1 whatever the code
rem page), or the ANSI one is UTF-8, nothing changes.
set "TXCP_="
set "TXACP_="
for /f "tokens=2 delims=:" %%C in ('chcp 2^>nul') do for /f "tokens=1 delims=. " %%D in ("%%C") do set "TXCP_=%%D"
for /f "tokens=3" %%C in ('reg query "HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage" /v ACP 2^>nul') do set "TXACP_=%%C"
if defined TXCP_ set "TXCP_=%TXCP_: =%"
if "%TXCP_%"=="0" set "TXCP_="
if "%TXACP_%"=="65001" set "TXACP_="
if not defined TXCP_ set "TXACP_="
if defined TXACP_ call chcp %TXACP_% >nul 2>&1
set "TXNAME_="
set "TXFIRST_="
set "TXLAST_="
rem A drop file that is not there, or is a directory, gives no name.
set "TXDROP_="
if defined DROP if exist "%DROP%" if not exist "%DROP%\*" set "TXDROP_=1"
if not defined TXDROP_ goto :read
if /i "%~x2"==".DEF" goto :read_dorinfo
call :line 10 TXNAME_
goto :read
:read_dorinfo
call :line 7 TXFIRST_
call :line 8 TXLAST_
:read
if defined TXFIRST_ for /f "tokens=1* delims==" %%A in ('set TXFIRST_') do set "TXNAME_=%%B"
if defined TXFIRST_ if defined TXLAST_ for /f "tokens=1* delims==" %%A in ('set TXFIRST_') do for /f "tokens=1* delims==" %%C in ('set TXLAST_') do set "TXNAME_=%%B %%D"
set "OUT=%TXT%\NODE%NODE%"
if defined NODE del /q "%OUT%\TX_VIEW.ANS" "%OUT%\TX_VIEW.ASC" 2>nul
if not defined NODE set "TXNAME_="
rem What TX_VIEW says, and the run's entry for ERRORS, go into files of the
rem node's own beside the logs, a directory that is there whenever TX_VIEW
rem can run (a missing text directory is TX_VIEW's to report). The entry
rem goes into ERRORS at once, so that runs ending at the same moment on
rem other nodes do not come between its lines.
set "SAID=%LOGS%\TX_VIEW%NODE%.OUT"
set "ENTRY=%LOGS%\TX_VIEW%NODE%.ENT"
rem TX_VIEW takes the name's words: one of blanks only is none, and one with
rem no letter in it (only digits, blanks and signs: a line read from the
rem wrong place) is no one's. In the listing SET makes of the variable,
rem "TXNAME_=" and the name, any byte but those makes FOR /F find a token
rem after the variable's own name (a FOR /F inside another would take the
rem outer one's delimiters in Wine's cmd, hence the file).
set "TXLETTER_="
if defined TXNAME_ set TXNAME_> "%SAID%"
if defined TXNAME_ for /f "usebackq tokens=2 delims=0123456789-.,;:!?'()[]{}<>/\|+*=_~@#$%%&^` " %%C in ("%SAID%") do set "TXLETTER_=1"
if not defined TXNAME_ (
  > "%ENTRY%" echo %DATE% %TIME% node %NODE% user  exit 1
  >> "%ENTRY%" echo no name in the drop file %DROP%, or no node given
  goto :done_no_run
)
if not defined TXLETTER_ (
  for /f "tokens=1* delims==" %%A in ('set TXNAME_') do > "%ENTRY%" echo %DATE% %TIME% node %NODE% user %%B exit 1
  >> "%ENTRY%" echo the name in the drop file %DROP% has no letter in it
  goto :done_no_run
)
rem The exit code stands at 255 until TX_VIEW gives its own: a run that
rem never started (its text could not be kept) is a failure.
call :exit_code 255
for /f "tokens=1* delims==" %%A in ('set TXNAME_') do "%BIN%\TX_VIEW.EXE" "%OUT%" "%LOGS%\UPLOADS.LOG" "%LOGS%\DOWNLOAD.LOG" %%B > "%SAID%" 2>&1
set "CODE=%ERRORLEVEL%"
for /f "tokens=1* delims==" %%A in ('set TXNAME_') do > "%ENTRY%" echo %DATE% %TIME% node %NODE% user %%B exit %CODE%
if not "%CODE%"=="0" if exist "%SAID%" for /f "usebackq delims=" %%L in ("%SAID%") do (
  set "TXLINE_=%%L"
  call :report_line >> "%ENTRY%"
)
del /q "%SAID%" 2>nul
if defined TXACP_ call chcp %TXCP_% >nul 2>&1
type "%ENTRY%" >> "%ERRORS%"
del /q "%ENTRY%" 2>nul
exit /b %CODE%

:done_no_run
del /q "%SAID%" 2>nul
if defined TXACP_ call chcp %TXCP_% >nul 2>&1
type "%ENTRY%" >> "%ERRORS%"
del /q "%ENTRY%" 2>nul
exit /b 1

:exit_code
exit /b %1

rem A line of TX_VIEW's text in TXLINE_, written as it is, or as two lines
rem where a message follows "Scanning FILE" on its line ("Could not ...",
rem "Runtime error ..."). FOR /F has dropped the CR and the blank lines.
rem Every byte of it is TX_VIEW's own or of the paths set above (the name
rem is never in it), and it holds no double quote (neither TX_VIEW's text
rem nor a Windows file name has one), so that "set "X=%TXLINE_:...%"" takes
rem it whole; it is written through FOR variables, as the name is.
:report_line
set "TXREST_=%TXLINE_:*Could not =%"
if "%TXREST_%"=="%TXLINE_%" set "TXREST_=%TXLINE_:*Runtime error =%"
if "%TXREST_%"=="%TXLINE_%" goto report_line_whole
set /a AT=1
:report_line_at
call set "TXREST_=%%TXLINE_:~%AT%%%"
if not defined TXREST_ goto report_line_whole
if /i "%TXREST_:~0,10%"=="Could not " goto report_line_split
if /i "%TXREST_:~0,14%"=="Runtime error " goto report_line_split
set /a AT+=1
goto report_line_at
:report_line_split
call set "TXHEAD_=%%TXLINE_:~0,%AT%%%"
for /f "tokens=1* delims==" %%A in ('set TXHEAD_') do echo %%B
for /f "tokens=1* delims==" %%A in ('set TXREST_') do echo %%B
goto :eof
:report_line_whole
for /f "tokens=1* delims==" %%A in ('set TXLINE_') do echo %%B
goto :eof

rem Variable %2 becomes line %1 of the drop file, or nothing when that line
rem is empty. FOR /F passes over empty lines but counts them in skip=, so
rem an empty line N shows as line N and line N+1 both reading the line
rem after. A line that starts with a blank counts as empty: the blank is its
rem end-of-line character, so that one that starts with ";" is read whole.
:line
set "%2="
set "TXAFTER_="
set /a BEFORE=%1-1
for /f "usebackq skip=%BEFORE% eol= delims=" %%L in ("%DROP%") do if not defined %2 set "%2=%%L"
for /f "usebackq skip=%1 eol= delims=" %%L in ("%DROP%") do if not defined TXAFTER_ set "TXAFTER_=%%L"
if not defined %2 goto :eof
if not defined TXAFTER_ goto :eof
for /f "tokens=1* delims==" %%A in ('set %2') do for /f "tokens=1* delims==" %%C in ('set TXAFTER_') do if "%%B"=="%%D" set "%2="
goto :eof
