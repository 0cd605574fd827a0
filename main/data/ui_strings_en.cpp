// The built-in English UI texts, by index. Other modules quote them by their wording.
#include "main/data/ui_strings_en.h"

// The position in the list is the index, and the trailing numbers are only comments, so a text
// inserted in the middle shifts the ones after it. With too few entries the tail would be null
// pointers; with too many the array does not compile. Wording is no unique key: "RETURN" stands at
// 278 and 313, and others differ only in case, such as "LEFT" at 4 and "Left" at 67. Entry 254
// holds a %s, so it needs one string argument when used as a format. Entry 108 is the word "NULL",
// not a null pointer, and entry 304 starts with a space.
const char* const kBuiltinUiStrings[kBuiltinUiStringCount] = {
    "Net Config",  // 0
    "Init Delay",  // 1
    "TIMEOUT",  // 2
    "Halted",  // 3
    "LEFT",  // 4
    "RIGHT",  // 5
    "PUSH ANY BUTTON or D-PAD",  // 6
    "Loading GAME Info Module...",  // 7
    "Loading HDD Modules...",  // 8
    "Loading NetFS and FTP Server Modules...",  // 9
    "Valid",  // 10
    "Bogus",  // 11
    "CNF Path",  // 12
    "is Not Found",  // 13
    "MISC",  // 14
    "PS2Disc",  // 15
    "FileBrowser",  // 16
    "PS2Browser",  // 17
    "PS2Net",  // 18
    "PS2PowerOff",  // 19
    "HddManager",  // 20
    "TextEditor",  // 21
    "JpgViewer",  // 22
    "Configure",  // 23
    "Load CNF--",  // 24
    "Load CNF++",  // 25
    "Set CNF_Path",  // 26
    "Load CNF",  // 27
    "ShowFont",  // 28
    "Reading SYSTEM.CNF...",  // 29
    "Failed",  // 30
    "Powering Off Console...",  // 31
    "No Disc",  // 32
    "Detecting Disc",  // 33
    "Stop Disc",  // 34
    "auto",  // 35
    "Circle",  // 36
    "Cross",  // 37
    "Square",  // 38
    "Triangle",  // 39
    "Failed To Save",  // 40
    "Saved Failed",  // 41
    "Saved Config",  // 42
    "Saved",  // 43
    "Failed writing",  // 44
    "Failed To Load",  // 45
    "Loaded Config",  // 46
    "SKIN SETTINGS",  // 47
    "Skin Path",  // 48
    "Apply New Skin",  // 49
    "Brightness",  // 50
    "Edit",  // 51
    "Clear",  // 52
    "Add",  // 53
    "Subtract",  // 54
    "OK",  // 55
    "CANCEL",  // 56
    "Cancel",  // 57
    "Browse",  // 58
    "Change",  // 59
    "Return",  // 60
    "Paste+Rename",  // 61
    "Back",  // 62
    "Use",  // 63
    "Set",  // 64
    "Page left/right",  // 65
    "Edit Title",  // 66
    "Left",  // 67
    "Right",  // 68
    "Up",  // 69
    "Enter",  // 70
    "Choose",  // 71
    "RevMark",  // 72
    "TitleOFF",  // 73
    "TitleON",  // 74
    "Menu",  // 75
    "PathPad",  // 76
    "Exit",  // 77
    "View",  // 78
    "Thumb",  // 79
    "List",  // 80
    "SlideShow",  // 81
    "Sel",  // 82
    "BackSpace",  // 83
    "Mark",  // 84
    "Cr/Lf",  // 85
    "Cr",  // 86
    "Lf",  // 87
    "Ins",  // 88
    "On",  // 89
    "Off",  // 90
    "Open KeyBoard",  // 91
    "Close KB",  // 92
    "free",  // 93
    "Color",  // 94
    "Backgr",  // 95
    "Frames",  // 96
    "Select",  // 97
    "Normal",  // 98
    "Graph",  // 99
    "TV mode",  // 100
    "Screen X offset",  // 101
    "Screen Y offset",  // 102
    "Interlace",  // 103
    "ON",  // 104
    "OFF",  // 105
    "Skin Settings",  // 106
    "Menu Title",  // 107
    "NULL",  // 108
    "NONE",  // 109
    "DEFAULT",  // 110
    "Menu Frame",  // 111
    "Popups Opaque",  // 112
    "Use Default Screen Settings",  // 113
    "STARTUP SETTINGS",  // 114
    "Reset IOP",  // 115
    "Number of CNF's",  // 116
    "Pad mapping",  // 117
    "USBD IRX",  // 118
    "Initial Delay",  // 119
    "'Default' Timeout",  // 120
    "USB Keyboard Used",  // 121
    "USB Keyboard IRX",  // 122
    "USB Keyboard Map",  // 123
    "CNF Path override",  // 124
    "USB Mass IRX",  // 125
    "Language File",  // 126
    "NETWORK SETTINGS",  // 127
    "IP Address",  // 128
    "Netmask",  // 129
    "Gateway",  // 130
    "Save to",  // 131
    "Right D-Pad to Edit",  // 132
    "Button Settings",  // 133
    "Show launch titles",  // 134
    "Disc control",  // 135
    "Hide full ELF paths",  // 136
    "Screen Settings",  // 137
    "Startup Settings",  // 138
    "Network Settings",  // 139
    "Copy",  // 140
    "Cut",  // 141
    "Paste",  // 142
    "Delete",  // 143
    "New Dir",  // 144
    "Get Size",  // 145
    "mcPaste",  // 146
    "psuPaste",  // 147
    "Name conflict for this folder",  // 148
    "With gamesave title",  // 149
    "Undefined (Not a gamesave)",  // 150
    "Do you wish to overwrite it",  // 151
    "Pasting file",  // 152
    "RemainSize",  // 153
    "bytes",  // 154
    "Kbytes",  // 155
    "Current Speed",  // 156
    "Unknown",  // 157
    "RemainTime",  // 158
    "Written Total",  // 159
    "Average Speed",  // 160
    "Continue transfer ?",  // 161
    "This file isn't an ELF",  // 162
    "Copied to the Clipboard",  // 163
    "Mark Files Delete ?",  // 164
    "deleting",  // 165
    "Delete Failed",  // 166
    "Rename Failed",  // 167
    "directory already exists",  // 168
    "NewDir Failed",  // 169
    "Created folder",  // 170
    "Path",  // 171
    "Checking Size...",  // 172
    "size result",  // 173
    "Size test Failed",  // 174
    "mctype",  // 175
    "Pasting...",  // 176
    "Paste Failed",  // 177
    "pasting",  // 178
    "Reading HDD Information...",  // 179
    "Found",  // 180
    "MB",  // 181
    "GB",  // 182
    "HDD Information Read",  // 183
    "Create",  // 184
    "Remove",  // 185
    "Rename",  // 186
    "Expand",  // 187
    "Format",  // 188
    "Creating New Partition...",  // 189
    "New Partition Created",  // 190
    "Failed Creating New Partition",  // 191
    "Removing Current Partition...",  // 192
    "Partition Removed",  // 193
    "Failed Removing Current Partition",  // 194
    "Renaming Partition...",  // 195
    "Partition Renamed",  // 196
    "Failed Renaming Partition",  // 197
    "Renaming Game...",  // 198
    "Game Renamed",  // 199
    "Failed Renaming Game",  // 200
    "Expanding Current Partition...",  // 201
    "Partition Expanded",  // 202
    "Failed Expanding Current Partition",  // 203
    "Formating HDD...",  // 204
    "HDD Formated",  // 205
    "HDD Format Failed",  // 206
    "Create New Partition ?",  // 207
    "Remove Current Partition ?",  // 208
    "Enter New Partition Name.",  // 209
    "Rename Current Game ?",  // 210
    "Rename Current Partition ?",  // 211
    "Select New Partition Size In MB.",  // 212
    "Expand Current Partition ?",  // 213
    "Format entire HDD (destroys all partitions) ?",  // 214
    "HDD STATUS",  // 215
    "CONNECTED",  // 216
    "FORMATED",  // 217
    "YES",  // 218
    "NO",  // 219
    "HDD SIZE",  // 220
    "HDD USED",  // 221
    "HDD FREE",  // 222
    "FREE",  // 223
    "Raw SIZE",  // 224
    "Reserved for system",  // 225
    "Inaccessible",  // 226
    "HDL SIZE",  // 227
    "Info not loaded",  // 228
    "GAME INFORMATION",  // 229
    "STARTUP",  // 230
    "SIZE",  // 231
    "TYPE: DVD GAME",  // 232
    "TYPE: CDGAME",  // 233
    "PFS SIZE",  // 234
    "PFS USED",  // 235
    "PFS FREE",  // 236
    "MENU",  // 237
    "Load HDL Game Info",  // 238
    "PS2 HDD MANAGER",  // 239
    "New",  // 240
    "Open",  // 241
    "Close",  // 242
    "Save",  // 243
    "Save As",  // 244
    "Windows",  // 245
    "Free Window",  // 246
    "Window Not Yet Saved",  // 247
    "File Created",  // 248
    "Failed Creating File",  // 249
    "File Opened",  // 250
    "Failed Opening File",  // 251
    "File Not Yet Saved",  // 252
    "File Not Yet Saved Closed",  // 253
    "File %s Closed",  // 254
    "File Saved",  // 255
    "Failed Saving File",  // 256
    "Enter File Name.",  // 257
    "Exiting Editor...",  // 258
    "Exit Without Saving ?",  // 259
    "Select A File For Editing",  // 260
    "Close Without Saving ?",  // 261
    "MARK",  // 262
    "COPY",  // 263
    "CUT",  // 264
    "PASTE",  // 265
    "LINE UP",  // 266
    "LINE DOWN",  // 267
    "PAGE UP",  // 268
    "PAGE DOWN",  // 269
    "HOME",  // 270
    "END",  // 271
    "INSERT",  // 272
    "RET CR/LF",  // 273
    "RET CR",  // 274
    "RET LF",  // 275
    "TAB",  // 276
    "SPACE",  // 277
    "RETURN",  // 278
    "PS2 TEXT EDITOR",  // 279
    "Start: Start/Stop Slideshow",  // 280
    "L1/R1: Slideshow Timer",  // 281
    "L2/R2: Slideshow Transition",  // 282
    "Left/Right Pad: Prev/Next Picture",  // 283
    "Up/Down Pad: Rotate Picture",  // 284
    "Left Joystick: Panorama",  // 285
    "Right Joystick Vertical: Zoom",  // 286
    "FullScreen Mode",  // 287
    "Exit To Jpg Browser",  // 288
    "Jpg Viewer",  // 289
    "Picture",  // 290
    "Size",  // 291
    "Command List",  // 292
    "Timer",  // 293
    "Transition",  // 294
    "Zoom",  // 295
    "Fade",  // 296
    "Zoom+Fade",  // 297
    "Font File",  // 298
    "Debug Info",  // 299
    "Mode",  // 300
    "Show Content as",  // 301
    "Filename",  // 302
    "Game Title",  // 303
    " + Details",  // 304
    "Sort Content by",  // 305
    "No Sort",  // 306
    "Timestamp",  // 307
    "Back to Browser",  // 308
    "New Icon",  // 309
    "file already exists",  // 310
    "Icon Title",  // 311
    "IconText",  // 312
    "RETURN",  // 313
    "GUI",  // 314
    "Apply GUI Skin",  // 315
    "Skin Preview",  // 316
    "Halt",  // 317
    "Delay",  // 318
    "Show Menu",  // 319
    "Load Skin CNF",  // 320
    "Save Skin CNF",  // 321
    "Mount",  // 322
    "About KST",  // 323
};
