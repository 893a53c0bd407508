@echo off
rem Registers the components of this folder: x64\*.dll with the 64-bit regsvr32 (System32) and
rem x86\*.dll with the 32-bit one (SysWOW64; System32 on a 32-bit Windows, where the x64 DLLs are
rem left out). Run it from an elevated prompt. Stops at the first registration that fails and ends
rem with exit code 1 then.
setlocal
set "here=%~dp0"
set "regsvr64=%SystemRoot%\System32\regsvr32.exe"
set "regsvr32=%SystemRoot%\SysWOW64\regsvr32.exe"
rem A 32-bit prompt on a 64-bit Windows sees SysWOW64 as System32; Sysnative is the real one.
if exist "%SystemRoot%\Sysnative\regsvr32.exe" set "regsvr64=%SystemRoot%\Sysnative\regsvr32.exe"
if not exist "%regsvr32%" (
  set "regsvr32=%SystemRoot%\System32\regsvr32.exe"
  set "regsvr64="
)
for %%d in (ORLOExport ORLOImport ZEMRAFileUpload ZEMRAMailComponent) do (
  if defined regsvr64 (
    call :register "%regsvr64%" x64 %%d
    if errorlevel 1 goto failed
  )
  call :register "%regsvr32%" x86 %%d
  if errorlevel 1 goto failed
)
echo install: the components are registered
exit /b 0

:register
if not exist "%here%%2\%3.dll" (
  echo install: %2\%3.dll is missing
  exit /b 1
)
"%~1" /s "%here%%2\%3.dll"
if errorlevel 1 (
  echo install: registering %2\%3.dll failed
  exit /b 1
)
exit /b 0

:failed
exit /b 1
