@echo off
rem Unregisters the components of this folder, both architectures, each with its own regsvr32
rem (see install.cmd). Run it from an elevated prompt. Goes on past a failure and ends with exit
rem code 1 when any unregistration failed.
setlocal
set "here=%~dp0"
set "regsvr64=%SystemRoot%\System32\regsvr32.exe"
set "regsvr32=%SystemRoot%\SysWOW64\regsvr32.exe"
if exist "%SystemRoot%\Sysnative\regsvr32.exe" set "regsvr64=%SystemRoot%\Sysnative\regsvr32.exe"
if not exist "%regsvr32%" (
  set "regsvr32=%SystemRoot%\System32\regsvr32.exe"
  set "regsvr64="
)
set failed=0
for %%d in (ORLOExport ORLOImport ZEMRAFileUpload ZEMRAMailComponent) do (
  if defined regsvr64 call :unregister "%regsvr64%" x64 %%d
  call :unregister "%regsvr32%" x86 %%d
)
if "%failed%"=="1" exit /b 1
echo uninstall: the components are unregistered
exit /b 0

:unregister
"%~1" /s /u "%here%%2\%3.dll"
if errorlevel 1 (
  echo uninstall: unregistering %2\%3.dll failed
  set failed=1
)
exit /b 0
