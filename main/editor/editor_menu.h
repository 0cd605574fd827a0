// The editor menu (New, Open, Close, Save, Save As, Windows, Exit) and the window list.
#pragma once

#include "main/editor/editor_documents.h"

constexpr int kMenuNew = 0;
constexpr int kMenuOpen = 1;
constexpr int kMenuClose = 2;
constexpr int kMenuSave = 3;
constexpr int kMenuSaveAs = 4;
constexpr int kMenuWindows = 5;
constexpr int kMenuExit = 6;
constexpr int kMenuItemCount = 7;

// Which items are enabled for the current window.
void EditorMenuEnabled(EditorSession& e, bool enabled[kMenuItemCount]);
// The chosen item, or -1 for Cancel and Triangle.
int EditorMenu(EditorSession& e);
// The chosen window (free ones too), or -1.
int WindowList(EditorSession& e);
