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
rem failed, TX_VIEW's own text after it. The exit code is TX_VIEW's, or 1
rem when the drop file gives no name, no node is given, or the node is no
rem number (which would name another directory than a node's).
setlocal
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
set "NAME="
if /i "%~x2"==".DEF" (
  call :line 7
  call :first_name
  call :line 8
  call :last_name
) else (
  call :line 10
  call :full_name
)
set "OUT=%TXT%\NODE%NODE%"
if defined NODE del /q "%OUT%\TX_VIEW.ANS" "%OUT%\TX_VIEW.ASC" 2>nul
if not defined NODE set "NAME="
if not defined NAME (
  >> "%ERRORS%" echo %DATE% %TIME% node %NODE% user %NAME% exit 1
  >> "%ERRORS%" echo no name in the drop file %DROP%, or no node given
  exit /b 1
)
"%BIN%\TX_VIEW.EXE" "%OUT%" "%LOGS%\UPLOADS.LOG" "%LOGS%\DOWNLOAD.LOG" "%NAME%" > "%OUT%\TX_VIEW.OUT" 2>&1
set "CODE=%ERRORLEVEL%"
>> "%ERRORS%" echo %DATE% %TIME% node %NODE% user %NAME% exit %CODE%
if not "%CODE%"=="0" type "%OUT%\TX_VIEW.OUT" >> "%ERRORS%"
del /q "%OUT%\TX_VIEW.OUT" 2>nul
exit /b %CODE%

rem LINE becomes line %1 of the drop file, or nothing when that line is
rem empty. FOR /F passes over empty lines but counts them in skip=, so an
rem empty line N shows as line N and line N+1 both reading the line after.
:line
set "LINE="
set "AFTER="
set /a BEFORE=%1-1
for /f "usebackq skip=%BEFORE% delims=" %%L in ("%DROP%") do if not defined LINE set "LINE=%%L"
for /f "usebackq skip=%1 delims=" %%L in ("%DROP%") do if not defined AFTER set "AFTER=%%L"
if defined LINE if "%LINE%"=="%AFTER%" set "LINE="
goto :eof

:full_name
set "NAME=%LINE%"
goto :eof

:first_name
set "FIRST=%LINE%"
goto :eof

:last_name
if not defined FIRST goto :eof
set "NAME=%FIRST%"
if defined LINE set "NAME=%FIRST% %LINE%"
goto :eof
