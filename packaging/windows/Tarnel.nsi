; The Windows installer: a per-user install of Tarnel that needs no administrator rights.
;
; Defined on the makensis command line (packaging/windows/CMakeLists.txt):
;   VERSION_TEXT     the version resource's text, such as 1.0.0+12
;   VERSION_NUMBERS  its four numbers, such as 1.0.0.12
;   PUBLISHER        the version resource's company
;   PRODUCT_URL      the product's web site
;   PAYLOAD_DIR      the folder shipped as it is: Tarnel.exe, its libraries and data\
;   PAYLOAD_LISTS    the macros that remove exactly that payload (PayloadLists.cmake)
;   ICON             the product icon
;   OUTFILE          the installer to write
;
; /S installs or uninstalls silently; the exit code is then 0 on success and 2 when Tarnel
; was running and nothing was changed.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; A file that cannot be written stops the install (Retry or Cancel), never skipped.
AllowSkipFiles off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${PAYLOAD_LISTS}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnel"
; Links of the tarnel: scheme open the program. Per user, so no administrator is needed.
!define PROTOCOL_KEY "Software\Classes\tarnel"
!define SHORTCUT "$SMPROGRAMS\Tarnel.lnk"

Name "Tarnel"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tarnel"
; An upgrade goes where the installed version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tarnel ${VERSION_TEXT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Tarnel.exe"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(KeptByUninstall)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback for other system languages.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "Catalan"

LangString TarnelRunning ${LANG_ENGLISH} "Tarnel is running. Close Tarnel, then choose Retry, or choose Cancel to leave it as it is."
LangString TarnelRunning ${LANG_SPANISH} "Tarnel está abierto. Ciérralo y elige Reintentar, o elige Cancelar para dejarlo como está."
LangString TarnelRunning ${LANG_CATALAN} "El Tarnel és obert. Tanca'l i tria Reintenta, o tria Cancel·la per deixar-lo tal com és."
LangString KeptByUninstall ${LANG_ENGLISH} "Tarnel will be removed from this computer. Your signed-in accounts and your preferences are kept: they are used again if you install Tarnel later."
LangString KeptByUninstall ${LANG_SPANISH} "Tarnel se quitará de este equipo. Tus cuentas con sesión iniciada y tus preferencias se conservan: se usarán de nuevo si vuelves a instalar Tarnel."
LangString KeptByUninstall ${LANG_CATALAN} "El Tarnel es traurà d'aquest ordinador. Els teus comptes amb la sessió iniciada i les teves preferències es conserven: es tornaran a fer servir si tornes a instal·lar el Tarnel."

VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Tarnel"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Tarnel installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) ${PUBLISHER}. All rights reserved."
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION_TEXT}"

; A running Tarnel holds its files open. Asks until it is closed; Cancel (the answer of a
; silent run) stops before anything is changed.
!macro WAIT_UNTIL_CLOSED PREFIX
Function ${PREFIX}WaitUntilClosed
  IfFileExists "$INSTDIR\Tarnel.exe" 0 done
  retry:
    ClearErrors
    FileOpen $0 "$INSTDIR\Tarnel.exe" a
    IfErrors 0 closed
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(TarnelRunning)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  closed:
    FileClose $0
  done:
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED ""
!insertmacro WAIT_UNTIL_CLOSED "un."

Section
  SetShellVarContext current
  Call WaitUntilClosed

  ; In place over an older version: its folders are replaced whole, so no file it had and
  ; this one does not stays behind.
  SetOutPath "$INSTDIR"
  !insertmacro TARNEL_REMOVE_PAYLOAD_FOLDERS
  File /r "${PAYLOAD_DIR}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortCut "${SHORTCUT}" "$INSTDIR\Tarnel.exe" "" "$INSTDIR\Tarnel.exe" 0

  WriteRegStr HKCU "${PROTOCOL_KEY}" "" "URL:Tarnel"
  WriteRegStr HKCU "${PROTOCOL_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${PROTOCOL_KEY}\DefaultIcon" "" '"$INSTDIR\Tarnel.exe",0'
  ; A link holding a double quote splits into two arguments; the program keeps the first
  ; that is a link, which is only the part before the quote.
  WriteRegStr HKCU "${PROTOCOL_KEY}\shell\open\command" "" '"$INSTDIR\Tarnel.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarnel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${PRODUCT_URL}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarnel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer wrote and nothing else: the accounts in the credential store and
; the preferences in the user's application data stay.
Section "Uninstall"
  SetShellVarContext current
  Call un.WaitUntilClosed

  !insertmacro TARNEL_REMOVE_PAYLOAD_FOLDERS
  !insertmacro TARNEL_REMOVE_PAYLOAD_FILES
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${PROTOCOL_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "$(KeptByUninstall)"
SectionEnd
