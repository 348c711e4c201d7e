; The Windows installer: per user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Ordovan, with a Start-menu entry and an uninstaller that Settings >
; Apps lists. Uninstalling leaves the user's workspaces and settings unless asked to remove them.
; makensis -DVERSION=1.0.0 -DBUILD=build-win -DOUTFILE=... packaging/windows/ordovan.nsi
; A 64-bit installer, as the programs are (and as wine64 alone runs it).
Target amd64-unicode
!include "MUI2.nsh"

Name "Ordovan"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Ordovan"
InstallDirRegKey HKCU "Software\Tarrow\Ordovan" "InstallDir"
SetCompressor /SOLID lzma
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ordovan"
!define MUI_ICON "${BUILD}\build\ordovan.ico"
!define MUI_UNICON "${BUILD}\build\ordovan.ico"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Ordovan"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BUILD}\ordovan.exe"
  File "${BUILD}\ordovan-line.exe"
  SetOutPath "$INSTDIR\tzdata"
  File "${BUILD}\tzdata\*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Ordovan.lnk" "$INSTDIR\ordovan.exe" "" "$INSTDIR\ordovan.exe" 0
  WriteRegStr HKCU "Software\Tarrow\Ordovan" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Ordovan"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarrow"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ordovan.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "un.Ordovan"
  SectionIn RO
  SetShellVarContext current
  Delete "$SMPROGRAMS\Ordovan.lnk"
  Delete "$INSTDIR\ordovan.exe"
  Delete "$INSTDIR\ordovan-line.exe"
  RMDir /r "$INSTDIR\tzdata"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Tarrow\Ordovan"
SectionEnd

; Not chosen unless the user ticks it: the workspaces, the sealing key and the settings.
Section /o "un.My workspaces and settings"
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\ordovan"
  RMDir /r "$APPDATA\ordovan"
SectionEnd
