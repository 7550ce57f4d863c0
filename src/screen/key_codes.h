// The DOS key bytes: plain keys, and the PC scan codes that follow a 0 for
// an extended key.
#pragma once

enum KeyByte : int {
  kKeyCtrlC = 3,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyCtrlL = 12,
  kKeyEnter = 13,
  kKeyCtrlZ = 26,
  kKeyEsc = 27,
};

enum ScanCode : int {
  kScanCtrlAt = 3,  // Ctrl-@, as the PC keyboard gives it
  kScanShiftTab = 15,
  kScanAltI = 23,
  kScanAltT = 20,
  kScanAltD = 32,
  kScanAltF = 33,
  kScanAltX = 45,
  kScanAltC = 46,
  kScanAltM = 50,
  kScanF1 = 59,
  kScanF6 = 64,
  kScanF8 = 66,
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanInsert = 82,
  kScanDelete = 83,
  kScanF11 = 133,
  kScanF12 = 134,
};
