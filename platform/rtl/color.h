#pragma once
// The platform's colour value: 0x00BBGGRR for a plain colour; a value with the
// top bit set names a system colour (its low byte is the system colour's
// index), painted with the application palette's matching role.
#include <QColor>
#include <QtGlobal>

using TColor = qint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// System colours.
inline constexpr TColor clScrollBar = TColor(0x80000000u);
inline constexpr TColor clBackground = TColor(0x80000001u);
inline constexpr TColor clActiveCaption = TColor(0x80000002u);
inline constexpr TColor clInactiveCaption = TColor(0x80000003u);
inline constexpr TColor clMenu = TColor(0x80000004u);
inline constexpr TColor clWindow = TColor(0x80000005u);
inline constexpr TColor clWindowFrame = TColor(0x80000006u);
inline constexpr TColor clMenuText = TColor(0x80000007u);
inline constexpr TColor clWindowText = TColor(0x80000008u);
inline constexpr TColor clCaptionText = TColor(0x80000009u);
inline constexpr TColor clActiveBorder = TColor(0x8000000Au);
inline constexpr TColor clInactiveBorder = TColor(0x8000000Bu);
inline constexpr TColor clAppWorkSpace = TColor(0x8000000Cu);
inline constexpr TColor clHighlight = TColor(0x8000000Du);
inline constexpr TColor clHighlightText = TColor(0x8000000Eu);
inline constexpr TColor clBtnFace = TColor(0x8000000Fu);
inline constexpr TColor clBtnShadow = TColor(0x80000010u);
inline constexpr TColor clGrayText = TColor(0x80000011u);
inline constexpr TColor clBtnText = TColor(0x80000012u);
inline constexpr TColor clInactiveCaptionText = TColor(0x80000013u);
inline constexpr TColor clBtnHighlight = TColor(0x80000014u);
inline constexpr TColor cl3DDkShadow = TColor(0x80000015u);
inline constexpr TColor cl3DLight = TColor(0x80000016u);
inline constexpr TColor clInfoText = TColor(0x80000017u);
inline constexpr TColor clInfoBk = TColor(0x80000018u);

// The colour to paint with: plain colours as they are, system colours from
// the application's palette (clWindow the base, clBtnFace the button face,
// clHighlight the selection...). clNone and clDefault give an invalid colour.
QColor ColorToQColor(TColor color);
