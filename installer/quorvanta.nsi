; The Windows installer: the desktop program, the command line, the master
; lists and Qt's Korean translations into Program Files, a Start-menu entry,
; the audit, totals and result files (.ipt, .tls, .rst) opened with the
; program, and an uninstaller that keeps the user's CheckOut folder.
; Built by the installer target of the Windows build (installer/CMakeLists.txt):
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DBIN=<program folder> [-DICON=<.ico>]
;            -DOUTFILE=<setup.exe> quorvanta.nsi
; Silent: setup.exe /S [/D=C:\folder]; uninstall.exe /S.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined (-DVERSION=...)"
!endif
!ifndef BIN
  !error "BIN, the folder of the built programs, is not defined (-DBIN=...)"
!endif
!ifndef OUTFILE
  !define OUTFILE "quorvanta-${VERSION}-setup.exe"
!endif

!define NAME "Quorvanta4"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvanta"
!define CLASSES "Software\Classes"

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorvanta"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1042 "FileDescription" "${NAME} 설치"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "LegalCopyright" ""

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvanta.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

; One file type: its class, shown icon and the command that opens it (as
; "quorvanta FILE" does).
!macro FileType EXT CLASS DESCRIPTION
  WriteRegStr HKLM "${CLASSES}\${EXT}" "" "${CLASS}"
  WriteRegStr HKLM "${CLASSES}\${CLASS}" "" "${DESCRIPTION}"
  WriteRegStr HKLM "${CLASSES}\${CLASS}\DefaultIcon" "" "$INSTDIR\quorvanta.exe,0"
  WriteRegStr HKLM "${CLASSES}\${CLASS}\shell\open\command" "" '"$INSTDIR\quorvanta.exe" "%1"'
!macroend

; The type's class goes; the extension only while it still names that class
; (another program may have taken it since).
!macro RemoveFileType EXT CLASS
  DeleteRegKey HKLM "${CLASSES}\${CLASS}"
  ReadRegStr $0 HKLM "${CLASSES}\${EXT}" ""
  ${If} $0 == "${CLASS}"
    DeleteRegValue HKLM "${CLASSES}\${EXT}" ""
    DeleteRegKey /ifempty HKLM "${CLASSES}\${EXT}"
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${BIN}/quorvanta.exe"
  File "${BIN}/quorvanta-cli.exe"
  File "${BIN}/checklist.dat"
  File "${BIN}/filter.dat"
  File "${BIN}/package.dat"
  File "${BIN}/qtbase_ko.qm"
  ; Audits, totals, results and the logs live in CheckOut: every user of the
  ; PC may write there (Program Files itself is the administrators').
  CreateDirectory "$INSTDIR\CheckOut"
  nsExec::ExecToLog 'icacls "$INSTDIR\CheckOut" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0

  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\quorvanta.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME} 제거.lnk" "$INSTDIR\uninstall.exe"

  !insertmacro FileType ".ipt" "Quorvanta.Audit" "${NAME} 점검 파일"
  !insertmacro FileType ".tls" "Quorvanta.Totals" "${NAME} 취합 파일"
  !insertmacro FileType ".rst" "Quorvanta.Result" "${NAME} 결과 파일"
  ; Explorer shows the new types at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvanta.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: CheckOut (the audits, totals,
; results, pages and logs) and the settings the user saved stay, and so does
; the folder that holds them.
Section "Uninstall"
  Delete "$INSTDIR\quorvanta.exe"
  Delete "$INSTDIR\quorvanta-cli.exe"
  Delete "$INSTDIR\checklist.dat"
  Delete "$INSTDIR\filter.dat"
  Delete "$INSTDIR\package.dat"
  Delete "$INSTDIR\qtbase_ko.qm"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  Delete "$SMPROGRAMS\${NAME}\${NAME} 제거.lnk"
  RMDir "$SMPROGRAMS\${NAME}"

  !insertmacro RemoveFileType ".ipt" "Quorvanta.Audit"
  !insertmacro RemoveFileType ".tls" "Quorvanta.Totals"
  !insertmacro RemoveFileType ".rst" "Quorvanta.Result"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
