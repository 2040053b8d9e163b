#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A program that must be built on the chess core alone: none of its symbols
# may come from the emulated PC, the screen, the panel or the dialogs.
set -euo pipefail
program="$1"
found=$(nm -C "$program" | grep -E ' gambitry::(Platform|Screen|PointerQueue|DosFiles|Printer|Backend|HeadlessBackend|ScreenBoardView|PanelPromotionPrompt|PutPiecePicture|TogglePiece|BuildMoveTable|DrawPanel|PollPanel|ShowMessageBox|EditComment|SaveGame|LoadGame|ListLine|PcFont)\b' || true)
if [ -n "$found" ]; then
  echo "$program links code outside the core:"
  echo "$found"
  exit 1
fi
echo "$program: core only"
