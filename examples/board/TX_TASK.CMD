@echo off
rem TX_TASK.CMD: run once, as an administrator, to make the Task Scheduler
rem task that runs TX_CLEAN over both logs every night at 03:30, in the
rem logs' directory (its TMP.LOG goes there), its console text kept in
rem TX_CLEAN.OUT. Task Scheduler keeps TX_CLEAN's exit code as the task's
rem "Last Result": schtasks /Query /TN "TX_CLEAN nightly" /V /FO LIST
schtasks /Create /TN "TX_CLEAN nightly" /SC DAILY /ST 03:30 /RU SYSTEM /TR "cmd /c cd /d C:\BBS\LOGS && C:\BBS\BIN\TX_CLEAN.EXE UPLOADS.LOG DOWNLOAD.LOG >> C:\BBS\LOGS\TX_CLEAN.OUT 2>&1"
