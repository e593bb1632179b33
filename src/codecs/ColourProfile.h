#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// The colour profiles pictures carry, and the conversion of their pixels to
// the screen's profile (or to sRGB for a printed page). A picture without a
// profile is taken as sRGB and left as it is.

// Whether embedded profiles are applied (on until the settings say
// otherwise); read on any thread.
void SetColourManagement(bool on);
bool ColourManagement();

// The screen's ICC profile; empty for sRGB. Conversions made for the screen
// before are dropped.
void SetScreenProfile(const QByteArray& icc);

enum class ColourTarget
{
    Screen,
    Srgb
};

// The profile a file's bytes carry, as ICC bytes; empty when there is none,
// the file says sRGB, or the profile cannot be gathered (a missing part of a
// profile split over JPEG segments, a PNG profile that does not inflate).
// JPEG: the APP2 ICC_PROFILE segments before the scan, joined in their order;
// without them, EXIF's colour space when it names Adobe RGB.
QByteArray JpegColourProfile(QByteArrayView file);
// PNG: the iCCP chunk; else a profile made from gAMA and cHRM unless an sRGB
// chunk is there or they describe sRGB.
QByteArray PngColourProfile(QByteArrayView file);
// WebP: the ICCP chunk; else EXIF's colour space when it names Adobe RGB.
QByteArray WebpColourProfile(QByteArrayView file);
// Whether an EXIF block (a JPEG file's bytes, or the block with or without
// its "Exif\0\0" mark) says Adobe RGB: colour space "uncalibrated" with the
// interoperability index R03, as cameras set to Adobe RGB record it, or 2.
bool ExifNamesAdobeRgb(QByteArrayView data);
// An Adobe RGB (1998) profile: for pictures EXIF names so without a profile.
QByteArray AdobeRgbProfile();

// The picture's pixels converted from the profile icc to the target, in
// place. Nothing is done when icc is empty, colour management is off, the
// profile is damaged or not an RGB one (the picture stays as decoded), or it
// describes the target itself. Transforms are made once per profile pair and
// shared by every thread. The picture's colour space is cleared: its pixels
// are then the target's.
void ConvertColours(QImage& image, const QByteArray& icc, ColourTarget target = ColourTarget::Screen);
