// Volume levels (linear factors, 1.0 = 100 %) as decibels, the way tracks
// and the audio mixer turn their volume and pan into channel gains.
#pragma once

// 20·log10((1 − f)·level + f) with f = 10^-6.35, so that 0 lands near the
// floor instead of at minus infinity; -127 when that argument is not positive.
float VolumeToDecibels(double level);

// A gain in decibels scaled by a linear factor (pan), back in decibels;
// -127 when the scaled gain is not positive.
float ScaleDecibels(float decibels, double factor);
