#include "main/ProgramServices.h"

#include <cstdlib>

#include "app/LogFile.h"
#include "app/ProgramEntryHooks.h"
#include "app/diagnostics/CrashHandling.h"
#include "app/diagnostics/DiagnosticServices.h"
#include "audio/files/ImportReaders.h"
#include "base/system/Processes.h"
#include "base/system/RegistryHelpers.h"
#include "effects/RegisterEffects.h"
#include "ui/control/ClipboardTransfer.h"
#include "export/front/ProgramMediaServices.h"
#include "export/jobs/RunExportJob.h"
#include "export/lossless/LosslessPlan.h"
#include "export/mux/BundleBackend.h"
#include "export/tags/TagFormats.h"
#include "frame/FrameHooks.h"
#include "gpu/GpuHooks.h"
#include "main/ControlsServices.h"
#include "main/DisplayServices.h"
#include "main/EffectServices.h"
#include "main/EffectsUiServices.h"
#include "main/ExportDialogServices.h"
#include "main/MainWindowServices.h"
#include "main/MediaServices.h"
#include "main/PreviewControlServices.h"
#include "main/InterfacePictureServices.h"
#include "main/ProjectServices.h"
#include "main/SvgArtwork.h"
#include "main/VdFilterServices.h"
#include "platform/controls/StandardControls.h"
#include "project/ProjectHooks.h"
#include "render/ProgramMediaImport.h"
#include "render/ProgramMediaProbe.h"
#include "render/RegisterRenderHooks.h"
#include "ui/dark/DbLevelControl.h"
#include "render/RenderHooks.h"
#include "render/SubtitleCues.h"
#include "render/audio/AudioCacheWiring.h"
#include "render/audio/AudioEnhancement.h"
#include "render/audio/ProgramAudioServices.h"
#include "text/RichTextCodec.h"
#include "text/PatternFrameSource.h"
#include "text/TextOverlaySource.h"
#include "text/TitleResources.h"
#include "text/TitleSourceFactory.h"
#include "text/subtitles/RegisterSubtitles.h"
#include "transitions/RegisterTransitions.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementHostClass.h"
#include "ui/res/DialogResources.h"
#include "ui/window/DragDrop.h"
#include "ui/window/RecentFiles.h"
#include "main/AudioDialogServices.h"
#include "main/SubtitleUiServices.h"

void RegisterProgramServices() {
  // Before anything else: a crash from here on is reported.
  InstallCrashHandling();
  InitLogFile();
  // Lower folders reach these services through hooks registered here.
  RegisterFrameHooks();
  RegisterSvgArtwork();
  RegisterGpuHooks();
  SetStartProcessFunction(StartProgramNamed);
  RegisterEffects();
  RegisterEffectServices();
  RegisterVdFilterServices();
  RegisterMediaServices();
  InstallExportBundleBackend();
  // Exports copy the compressed video where the sequence shows it unchanged.
  SetLosslessExport(RunLosslessExport);
  // Exports write their tags through these after the writers have closed.
  RegisterContainerTagFormats();
  RegisterProgramEntryHooks();
  RegisterDisplayServices();
  RegisterPreviewControlServices();
  RegisterInterfacePictureServices();
  RegisterDiagnosticServices();
  // The main window's menu lists the recent projects through this service.
  RegisterRecentFilesService();
  // The editor's main window in place of the plain one.
  RegisterMainWindowServices();
  // Files and text dragged from other programs reach our drop targets.
  RegisterExternalDrops();
  RegisterProjectHooks();
  RegisterProjectServices();
  RegisterRichTextCodec();
  RegisterClipboardReader();
  RegisterRenderHooks();
  SetTextOverlayRenderHook(CreateTextOverlaySource);
  // The pattern tiles and play icons are pictures our own code draws.
  RegisterTitleResources();
  SetTitleRenderHook(CreateTitleFrameSource);
  SetPatternRenderHook(CreatePatternSource);
  RegisterSubtitleServices();
  RegisterSubtitleCueHook();
  RegisterTransitions();
  // Each transition type edits its settings in its own dialog.
  RegisterEffectsUiServices();
  RegisterAudioDialogServices();
  // The main window's subtitle command opens the subtitle editor through this.
  RegisterSubtitleUiServices();
  RegisterAudioCacheServices();
  RegisterAudioImportReaders();
  RegisterProgramAudioServices();
  RegisterAudioEnhancement();
  // After the project model's hooks, whose load services these replace.
  RegisterProgramMediaImport();
  RegisterProgramMediaProbe();
  RegisterProgramMediaSources();
  RegisterProgramClipServices();
  // Export pages list the built-in presets these write.
  RegisterExportDialogServices();
  // The colour picker opens over the main window; dialog links open
  // through the desktop's launcher.
  RegisterControlsServices();
  // Two dialogs declared with one id would show the wrong window later.
  if (!RegisterUiDialogs()) std::exit(1);
  // Dialog templates name "LPC" items: the class must exist before any opens.
  RegisterLpcWindowClass();
  // Element hosts are "LPC" controls over trees of windowless elements.
  RegisterElementHostClass();
  // And the standard controls ("Button", "Edit", "ComboBox", ...), which
  // windows made without a template use too.
  PlatformRegisterStandardControls();
  // And the level bars ("LDBEdit") that dialog templates name.
  RegisterDBEditClass();
}
