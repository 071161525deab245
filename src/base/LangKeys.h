// Every translatable text Vidorra asks for: form, key and the built-in English default.
// Windows use the named constants (GetLangText(Lang::MainTypeNormal)); the language files
// under resources/Language and the test that checks them use the full list `kLangKeys`.
// Add a new text here, and to all four language files, before a window asks for it.
#pragma once

// Keeps the program's texts in one macro list from which both the named constants and the table
// are generated, so an entry is in both or in neither. An entry is three C strings: two names that
// locate the text in the loaded language file, and the English text that stands in for it. A
// caller hands a constant to a look-up, which searches the file's data by the two names and takes
// the third string only when that search finds nothing. All of it is compile-time data, so nothing
// here needs setting up before use or releasing afterwards.
struct LangKey {
    // Element below the language file's FORM_DATA in which the key is looked for. A key alone does
    // not identify a text: WINDOW_TITLE occurs under FORM_ABOUT, FORM_OPTION, FORM_CONVERT and
    // FORM_IMPORTLOC, each with its own default. For Lang::MainTypeNormal the path is FORM_DATA,
    // then FORM_MAIN, then TYPE_NORMAL. Entries are filled in by position and the three fields
    // share one type, so changing the field order would still compile, but look-ups would then
    // search by the wrong strings.
    const char* form;
    // Element inside the form whose character data is the translation. Both names must be valid
    // XML element names, so they hold no spaces and do not begin with a digit. A key renamed here
    // but not in a language file raises no error: the look-up finds nothing and the English
    // default appears, as if the text had never been translated. Two entries with the same form
    // and key also compile; both then show the one translation, but each falls back to its own
    // default.
    const char* key;
    const char* defaultText; // UTF-8
};

// X(identifier, form, key, default text)
#define VIDORRA_LANG_KEYS(X)                                                                    \
    /* recording kinds in the lists */                                                          \
    X(MainTypeNormal, "FORM_MAIN", "TYPE_NORMAL", "Normal")                                     \
    X(MainTypeAlarm, "FORM_MAIN", "TYPE_ALARM", "Alarm")                                        \
    /* main window */                                                                           \
    X(MainCaptureFail, "FORM_MAIN", "MESSAGE_CAPTUREFAIL", "Capture failed!")                   \
    X(MainCaptureNoPicture, "FORM_MAIN", "MESSAGE_NOPICTURE", "There is no picture to capture yet.") \
    X(MainStepBackTip, "FORM_MAIN", "TIP_STEPBACK", "Previous frame (,)")                       \
    X(MainStepForwardTip, "FORM_MAIN", "TIP_STEPFORWARD", "Next frame (.)")                     \
    X(MainMenuConvert, "FORM_MAIN", "MENU_CONVERT", "Convert")                                  \
    X(MainMenuOption, "FORM_MAIN", "MENU_OPTION", "Option")                                     \
    X(MainMenuAbout, "FORM_MAIN", "MENU_ABOUT", "About")                                        \
    X(MainImportLocal, "FORM_MAIN", "BTN_IMPORTLOC", "Import Local")                            \
    X(MainSelectDay, "FORM_MAIN", "BTN_SELECTDAY", "Select Day")                                \
    X(MainTabAllFiles, "FORM_MAIN", "TAB_ALLFILES", "All Files")                                \
    X(MainTabAlarmFiles, "FORM_MAIN", "TAB_ALMFILES", "Alarm Files")                            \
    X(MainTabFixFiles, "FORM_MAIN", "TAB_FIXFILES", "Fix Files")                                \
    X(MainTitleIndex, "FORM_MAIN", "TITLE_INDEX", "Idx")                                        \
    X(MainTitleTime, "FORM_MAIN", "TITLE_TIME", "Time")                                         \
    X(MainTitleLength, "FORM_MAIN", "TITLE_LENS", "Lens")                                       \
    X(MainTitleInfo, "FORM_MAIN", "TITLE_INFO", "Info")                                         \
    X(MainTitleFile, "FORM_MAIN", "TITLE_FILE", "File")                                         \
    X(MainTitleState, "FORM_MAIN", "TITLE_STATE", "State")                                      \
    X(MainSound, "FORM_MAIN", "STATIC_SOUND", "Volumn")                                         \
    X(MainSpeed, "FORM_MAIN", "STATIC_SPEED", "Speed")                                          \
    /* the list's context menu */                                                               \
    X(MainMenuExportVideo, "FORM_MAIN", "MENU_EXPORTVIDEO", "Export video")                     \
    X(MainMenuExportGps, "FORM_MAIN", "MENU_EXPORTGPS", "Export GPS track\u2026")               \
    X(MainGpsNoFix, "FORM_MAIN", "MESSAGE_GPSNOFIX", "This recording holds no GPS position.")   \
    X(MainGpsSaveFail, "FORM_MAIN", "MESSAGE_GPSSAVEFAIL", "The GPS track could not be saved.") \
    /* the empty window, and paths named on the command line */                                 \
    X(MainEmptyHint, "FORM_MAIN", "HINT_EMPTY", "Import a folder of recordings\u2026")          \
    X(MainPathMissing, "FORM_MAIN", "MESSAGE_PATHMISSING", "There is no file or folder at this path.") \
    X(MainPathUnreadable, "FORM_MAIN", "MESSAGE_PATHUNREADABLE", "This file or folder cannot be read.") \
    X(MainPathNotRecording, "FORM_MAIN", "MESSAGE_NOTRECORDING", "This file is not a recording that Vidorra can play.") \
    /* repairs on the Fix Files tab */                                                          \
    X(MainRepairWaiting, "FORM_MAIN", "STATE_WAITING", "Waiting")                               \
    X(MainRepairRunning, "FORM_MAIN", "STATE_REPAIRING", "Repairing\u2026")                     \
    X(MainRepairNothing, "FORM_MAIN", "STATE_NOTHING", "Nothing to repair")                     \
    X(MainRepairNotWritable, "FORM_MAIN", "STATE_NOTWRITABLE", "Could not open for writing")    \
    X(MainRepairStopped, "FORM_MAIN", "STATE_STOPPED", "Stopped")                               \
    X(MainRepairRebuilt, "FORM_MAIN", "STATE_REBUILT", "index rebuilt: length %1")              \
    X(MainRepairRefused, "FORM_MAIN", "STATE_REFUSED", "not writable: %1")                      \
    X(MainRepairInUse, "FORM_MAIN", "STATE_INUSE", "in use by another reader: trying again in %1 s") \
    X(MainRepairExportWait, "FORM_MAIN", "STATE_EXPORTWAIT", "waiting for the export to end")   \
    X(MainRepairBusy, "FORM_MAIN", "MESSAGE_REPAIRING", "This recording is being repaired. It can be played when the repair is done.") \
    /* the day's timeline */                                                                    \
    X(TimelineKmh, "FORM_TIMELINE", "KMH", "km/h")                                              \
    X(TimelineAlarmType, "FORM_TIMELINE", "ALARMTYPE", "type")                                  \
    X(TimelineRecording, "FORM_TIMELINE", "RECORDING", "Recording")                             \
    X(TimelineChannels, "FORM_TIMELINE", "CHANNELS", "channels")                                \
    X(TimelineDamaged, "FORM_TIMELINE", "DAMAGED", "damaged, waiting for repair")               \
    X(TimelineRepaired, "FORM_TIMELINE", "REPAIRED", "repaired")                                \
    X(TimelineNoRecording, "FORM_TIMELINE", "NORECORDING", "No recording")                      \
    X(TimelineMarkIn, "FORM_TIMELINE", "MARKIN", "In")                                          \
    X(TimelineMarkOut, "FORM_TIMELINE", "MARKOUT", "Out")                                       \
    X(TimelineMarkInTip, "FORM_TIMELINE", "MARKINTIP", "Mark the start of a range here (I)")    \
    X(TimelineMarkOutTip, "FORM_TIMELINE", "MARKOUTTIP", "Mark the end of a range here (O)")    \
    X(TimelineExportRange, "FORM_TIMELINE", "EXPORTRANGE", "Export range\u2026")                \
    X(TimelineSpeedLimit, "FORM_TIMELINE", "SPEEDLIMIT", "Speed limit on the timeline (km/h, 0 = off):") \
    /* the key table (Help -> Keys) and the keys named in tooltips */                           \
    X(KeysTitle, "FORM_KEYS", "TITLE", "Keys")                                                  \
    X(KeysHeaderKey, "FORM_KEYS", "HEADER_KEY", "Key")                                          \
    X(KeysHeaderAction, "FORM_KEYS", "HEADER_ACTION", "Does")                                   \
    X(KeysSpace, "FORM_KEYS", "KEY_SPACE", "Space")                                             \
    X(KeysPlayPause, "FORM_KEYS", "PLAYPAUSE", "Pause / play on")                               \
    X(KeysSpeed, "FORM_KEYS", "SPEED", "One step up or down the speed ladder")                  \
    X(KeysNormal, "FORM_KEYS", "NORMAL", "Normal speed")                                        \
    X(KeysStep, "FORM_KEYS", "STEP", "One picture on or back in every pane (pauses first)")     \
    X(KeysRows, "FORM_KEYS", "ROWS", "Previous or next row of the list")                        \
    X(KeysPanes, "FORM_KEYS", "PANES", "Pane 2 \u2026 5; pane 1 over the whole video area")     \
    X(KeysDayStart, "FORM_KEYS", "DAYSTART", "The day's first footage")                         \
    X(KeysDayEnd, "FORM_KEYS", "DAYEND", "The day's last footage")                              \
    X(KeysRecordings, "FORM_KEYS", "RECORDINGS", "Previous or next recording of the day")       \
    X(KeysAlarms, "FORM_KEYS", "ALARMS", "Previous or next alarm")                              \
    X(KeysMarks, "FORM_KEYS", "MARKS", "In or out mark at the cursor")                          \
    X(KeysFullScreen, "FORM_KEYS", "FULLSCREEN", "Leave full screen")                           \
    X(KeysPlayTip, "FORM_KEYS", "TIP_PLAY", "Play (Space)")                                     \
    X(KeysPauseTip, "FORM_KEYS", "TIP_PAUSE", "Pause (Space)")                                  \
    X(KeysPrevTip, "FORM_KEYS", "TIP_PREV", "Previous row (\u2191)")                            \
    X(KeysNextTip, "FORM_KEYS", "TIP_NEXT", "Next row (\u2193)")                                \
    X(KeysSlowerTip, "FORM_KEYS", "TIP_SLOWER", "Slower (\u2212)")                              \
    X(KeysFasterTip, "FORM_KEYS", "TIP_FASTER", "Faster (+)")                                   \
    X(KeysNormalTip, "FORM_KEYS", "TIP_NORMAL", "Normal speed (=)")                             \
    X(KeysFullScreenTip, "FORM_KEYS", "TIP_FULLSCREEN", "Full screen (Esc leaves it)")          \
    X(KeysTimelineTip, "FORM_KEYS", "TIP_TIMELINE", "Home/End: the day's first and last footage \u00B7 PgUp/PgDn: recordings \u00B7 Ctrl+\u2190/\u2192: alarms \u00B7 I/O: marks") \
    /* About dialog */                                                                          \
    X(AboutTitle, "FORM_ABOUT", "WINDOW_TITLE", "About")                                        \
    X(AboutCancel, "FORM_ABOUT", "BTN_CANCEL", "Cancel")                                        \
    X(AboutVersion, "FORM_ABOUT", "STATIC_VERSION", "Version:")                                 \
    /* Option dialog */                                                                         \
    X(OptionTitle, "FORM_OPTION", "WINDOW_TITLE", "Option")                                     \
    X(OptionMaps, "FORM_OPTION", "STATIC_MAPS", "Maps")                                         \
    X(OptionMapType, "FORM_OPTION", "STATIC_MAPTYPE", "Map Type:")                              \
    X(OptionShowMap, "FORM_OPTION", "STATIC_SHOWMAP", "Show Map")                               \
    X(OptionGpsOrbit, "FORM_OPTION", "STATIC_GPSORBIT", "Show orbit of GPS")                    \
    X(OptionGpsCalib, "FORM_OPTION", "STATIC_GPSCAL", "GPS calibration")                        \
    X(OptionSystem, "FORM_OPTION", "STATIC_SYSTEM", "System")                                   \
    X(OptionLanguage, "FORM_OPTION", "STATIC_LANGUAGE", "Language:")                            \
    X(OptionAssoc264, "FORM_OPTION", "STATIC_H264", "File Association .264")                    \
    X(OptionAudio, "FORM_OPTION", "STATIC_AUDIO", "Play audio")                                 \
    X(OptionOk, "FORM_OPTION", "BUTTON_OK", "OK")                                               \
    X(OptionCancel, "FORM_OPTION", "BUTTON_CANCEL", "Cancel")                                   \
    X(OptionMapOsm, "FORM_OPTION", "ITEM_OPENSTREETMAP", "OpenStreetMap")                       \
    X(OptionAssocFail, "FORM_OPTION", "MESSAGE_ASSOCFAIL", "The .264 file association could not be changed.") \
    /* Convert dialog */                                                                        \
    X(ConvertTitle, "FORM_CONVERT", "WINDOW_TITLE", "Convert AVI")                              \
    X(ConvertChannel, "FORM_CONVERT", "STATIC_CHANNEL", "Channel")                              \
    X(ConvertCondition, "FORM_CONVERT", "STATIC_CONDITION", "Condition")                        \
    X(ConvertTime, "FORM_CONVERT", "STATIC_TIME", "Time")                                       \
    X(ConvertTo, "FORM_CONVERT", "STATIC_TO", "To")                                             \
    X(ConvertOutput, "FORM_CONVERT", "STATIC_OUTPUT", "Output")                                 \
    X(ConvertFolder, "FORM_CONVERT", "STATIC_FOLDER", "Folder")                                 \
    X(ConvertStart, "FORM_CONVERT", "BUTTON_START", "Start")                                    \
    X(ConvertStop, "FORM_CONVERT", "BUTTON_STOP", "Stop")                                       \
    X(ConvertClose, "FORM_CONVERT", "BUTTON_CLOSE", "Close")                                    \
    X(ConvertHeaderChannel, "FORM_CONVERT", "HEADER_CHANNEL", "Channel")                        \
    X(ConvertHeaderFile, "FORM_CONVERT", "HEADER_FILE", "File")                                 \
    X(ConvertHeaderProgress, "FORM_CONVERT", "HEADER_PROGRESS", "Progress")                     \
    X(ConvertFormat, "FORM_CONVERT", "STATIC_FORMAT", "Format")                                 \
    X(ConvertSubtitles, "FORM_CONVERT", "STATIC_SUBTITLES", "Subtitles")                        \
    X(ConvertOverlay, "FORM_CONVERT", "STATIC_OVERLAY", "Overlay")                              \
    X(ConvertMosaic, "FORM_CONVERT", "STATIC_MOSAIC", "One file with all channels")             \
    X(ConvertEndBeforeStart, "FORM_CONVERT", "MSG_END_BEFORE_START",                            \
      "The end of the range lies before its start: choose an end at or after the start.")      \
    /* quillon, the converter of single old-format files */                                     \
    X(QuillonInput, "FORM_QUILLON", "STATIC_INPUT", "Choose the file to convert:")              \
    X(QuillonOutput, "FORM_QUILLON", "STATIC_OUTPUT", "Choose where to save it:")               \
    X(QuillonConvert, "FORM_QUILLON", "BUTTON_CONVERT", "Convert to AVI")                       \
    X(QuillonClose, "FORM_QUILLON", "BUTTON_CLOSE", "Close")                                    \
    X(QuillonBrowseFolder, "FORM_QUILLON", "TITLE_FOLDER", "Browse Folder")                     \
    X(QuillonDone, "FORM_QUILLON", "MESSAGE_OK", "OK")                                          \
    X(QuillonInputNotOpened, "FORM_QUILLON", "ERROR_OPENINPUT", "Cannot open the input file")   \
    X(QuillonInputReadFailed, "FORM_QUILLON", "ERROR_READINPUT", "Cannot read the input file")  \
    X(QuillonNotRecording, "FORM_QUILLON", "ERROR_NOTRECORDING", "Not a recording")             \
    X(QuillonOutputNotOpened, "FORM_QUILLON", "ERROR_CREATEOUTPUT", "Cannot create the output file")\
    X(QuillonOutputWriteFailed, "FORM_QUILLON", "ERROR_WRITEOUTPUT", "Cannot write the output file")\
    X(QuillonOutputTooLarge, "FORM_QUILLON", "ERROR_OUTPUTCUT", "Output file incomplete")       \
    X(QuillonNoVideo, "FORM_QUILLON", "ERROR_NOVIDEO", "Nothing converted from")                \
    /* "Local Video" import dialog */                                                           \
    X(ImportTitle, "FORM_IMPORTLOC", "WINDOW_TITLE", "Local Video")                             \
    X(ImportFilter, "FORM_IMPORTLOC", "STATIC_FILTER", "Filter")                                \
    X(ImportLocate, "FORM_IMPORTLOC", "STATIC_LOCATE", "Locate:")                               \
    X(ImportDate, "FORM_IMPORTLOC", "STATIC_DATE", "Date:")                                     \
    X(ImportAllTime, "FORM_IMPORTLOC", "STATIC_ALLTIME", "Import video of all time")            \
    X(ImportStartTime, "FORM_IMPORTLOC", "STATIC_STARTTIME", "Start Time:")                     \
    X(ImportStopTime, "FORM_IMPORTLOC", "STATIC_STOPTIME", "Stop Time:")                        \
    X(ImportOk, "FORM_IMPORTLOC", "BUTTON_OK", "Search")                                        \
    X(ImportCancel, "FORM_IMPORTLOC", "BUTTON_CANCEL", "Cancel")                                \
    /* folder search dialog */                                                                  \
    X(WaitProgress, "FORM_WAIT", "STATIC_PROGRESS", "Progress:")                                \
    X(WaitCancel, "FORM_WAIT", "BTN_CANCEL", "Cancel")                                          \
    X(WaitStopScan, "FORM_WAIT", "MESSAGE_STOPSCAN", "Do you want to stop searching?")          \
    /* video pane titles */                                                                     \
    X(CommonRenderHard, "COMMON_DATA", "RENDER_HARD", "Hardware")                               \
    X(CommonRenderSoft, "COMMON_DATA", "RENDER_SOFT", "Software")                               \
    X(CommonReducedFps, "COMMON_DATA", "REDUCED_FPS", "reduced: %1 fps")                        \
    /* the pane's magnifier and picture adjustment, their snapshot and export choices */        \
    X(PaneActualView, "COMMON_DATA", "PANE_ACTUALVIEW", "Actual view")                          \
    X(PaneBrighter, "COMMON_DATA", "PANE_BRIGHTER", "Brighter")                                 \
    X(PaneDarker, "COMMON_DATA", "PANE_DARKER", "Darker")                                       \
    X(PaneMoreContrast, "COMMON_DATA", "PANE_MORECONTRAST", "More contrast")                    \
    X(PaneLessContrast, "COMMON_DATA", "PANE_LESSCONTRAST", "Less contrast")                    \
    X(PaneGammaUp, "COMMON_DATA", "PANE_GAMMAUP", "Gamma up (lighter shadows)")                 \
    X(PaneGammaDown, "COMMON_DATA", "PANE_GAMMADOWN", "Gamma down (deeper shadows)")            \
    X(PaneNeutralPicture, "COMMON_DATA", "PANE_NEUTRAL", "Picture as recorded")                 \
    X(OptionKeepProportions, "FORM_OPTION", "STATIC_KEEPPROPORTIONS", "Keep picture proportions") \
    X(MainCaptureShown, "FORM_MAIN", "CAPTURE_SHOWN", "Save what is shown")                     \
    X(MainCaptureAdjusted, "FORM_MAIN", "CAPTURE_ADJUSTED", "Apply picture adjustment")         \
    X(ConvertAdjust, "FORM_CONVERT", "STATIC_ADJUST", "Apply picture adjustment")               \
    X(KeysWheelKey, "FORM_KEYS", "KEY_WHEEL", "Wheel")                                          \
    X(KeysDragKey, "FORM_KEYS", "KEY_DRAG", "Drag")                                             \
    X(KeysWheel, "FORM_KEYS", "WHEEL", "Enlarge or reduce the pane under the pointer, about the pointer (up to 8\u00D7)") \
    X(KeysDrag, "FORM_KEYS", "DRAG", "Move the enlarged picture")                               \
    X(KeysActualView, "FORM_KEYS", "ACTUALVIEW", "The selected pane's whole picture again")     \
    X(KeysAdjust, "FORM_KEYS", "ADJUST", "Selected pane: brighter / darker, more / less contrast, gamma up / down") \
    X(KeysNeutral, "FORM_KEYS", "NEUTRAL", "Selected pane's picture as recorded")

namespace Lang {
// Turns one entry into one constant: the first entry becomes inline constexpr LangKey
// MainTypeNormal{"FORM_MAIN", "TYPE_NORMAL", "Normal"}; in namespace Lang. The semicolon belongs
// to this macro because the list puts no separator between entries. "inline" lets every source
// file that includes the header share one object per name. The identifier must be a valid C++ name
// and unique in the list, since a second use would be a redefinition and stop the build; the form
// and key strings get no such check.
#define VIDORRA_LANG_KEY_CONSTANT(id, form, key, text) inline constexpr LangKey id{form, key, text};
// The list expands here as a single line, so a compile error in any entry may be reported at this
// place. Each line of the list but the last must end in a backslash with nothing after it,
// otherwise the macro stops there and the remaining entries are left as stray code. An entry added
// after KeysNeutral therefore needs a backslash on the KeysNeutral line first. Headings inside the
// list have to be block comments: lines are joined before comments are removed, so a // comment
// would swallow every entry after it.
VIDORRA_LANG_KEYS(VIDORRA_LANG_KEY_CONSTANT)
#undef VIDORRA_LANG_KEY_CONSTANT
} // namespace Lang

// The second expansion of the list drops the identifier and keeps the three strings, one element
// per entry in list order. The compiler takes the array's length from the entries, so a
// range-based for visits a new text without a count to update; the comma after the last element is
// allowed in an initializer. The elements are objects separate from the constants in Lang, so
// match the two by form and key text and not by address. An element does not carry its identifier,
// which means a message about a faulty entry can only name its form and key.
inline constexpr LangKey kLangKeys[] = {
#define VIDORRA_LANG_KEY_ENTRY(id, form, key, text) {form, key, text},
    VIDORRA_LANG_KEYS(VIDORRA_LANG_KEY_ENTRY)
#undef VIDORRA_LANG_KEY_ENTRY
};
