; The Windows installer of Tarnwick (NSIS 3, 64-bit, Unicode, Japanese pages).
;
; It shows the licence (MIT, LICENSE.txt), then installs the five programs, the usage
; manual Zuva.doc, the user manual Tarnwick.pdf and LICENSE.txt into one folder (by default "Program Files\Tarnwick"), adds a start-menu
; entry for the wizard Siftguide, and registers an uninstaller with Windows ("Apps" and
; "Programs and Features"). The uninstaller removes exactly what the installer made:
; each file it installed, the folder when nothing else is left in it, the start-menu
; entry and the uninstall key. Silent use: "setup.exe /S [/D=folder]" and
; "Uninstall.exe /S".
;
; make-package.cmake runs makensis with these defines:
;   VERSION  the version text ("1.0")
;   STAGE    the folder that holds the files to install
;   OUTFILE  the installer to write
;   ICON     the wizard's icon, for the installer and the uninstaller

!ifndef VERSION | STAGE | OUTFILE | ICON
  !error "Define VERSION, STAGE, OUTFILE and ICON"
!endif

Unicode true
; A 64-bit installer, as the programs are: it writes the 64-bit registry view and
; Program Files directly (and runs where only 64-bit Windows programs can).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define PRODUCT "Tarnwick"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"
!define START_MENU_ENTRY "$SMPROGRAMS\Siftguide.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A new version goes where the last one was installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} ${VERSION} セットアップ"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Siftguide.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Siftguide (コマンドライン作成ウィザード) を起動する"
!define MUI_FINISHPAGE_RUN_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; The installed files, for the installer and the uninstaller alike.
!macro TarnwickFiles Action
  !insertmacro ${Action} "Rowsift.exe"
  !insertmacro ${Action} "Rowweave.exe"
  !insertmacro ${Action} "Linesift.exe"
  !insertmacro ${Action} "Lineweave.exe"
  !insertmacro ${Action} "Siftguide.exe"
  !insertmacro ${Action} "Zuva.doc"
  !insertmacro ${Action} "Tarnwick.pdf"
  !insertmacro ${Action} "LICENSE.txt"
!macroend
!macro InstallFile Name
  File "${STAGE}/${Name}"
!macroend
!macro RemoveFile Name
  Delete "$INSTDIR\${Name}"
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} は 64 ビット版の Windows で動きます。" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Tarnwick"
  SetOutPath "$INSTDIR"
  !insertmacro TarnwickFiles InstallFile
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut starts in the program folder.
  CreateShortcut "${START_MENU_ENTRY}" "$INSTDIR\Siftguide.exe" "" "$INSTDIR\Siftguide.exe" 0 \
      SW_SHOWNORMAL "" "コマンドライン作成ウィザード"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Siftguide.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  !insertmacro TarnwickFiles RemoveFile
  Delete "$INSTDIR\Uninstall.exe"
  ; Not /r: a file the user put into the folder stays, and the folder with it.
  RMDir "$INSTDIR"
  Delete "${START_MENU_ENTRY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
