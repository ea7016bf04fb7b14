// CImpulse3DView: the plot's own 3D view of an impulse response. It shows the response's cumulative
// spectral decay (row r the level spectrum of the response with its first r steps removed, the
// first row in front) as a surface of lines with hidden parts covered, seen from an angle that the
// keys turn.
//
// Threads: user-interface thread only (the response it reads is the window's held one).
#pragma once

#include <vector>

#include "platform/gfx/Canvas.h"

class CImpulse3DView
{
public:
    static constexpr int kRows = 40;
    static constexpr int kPoints = 120;
    static constexpr double kTurnStep = 10.0;  // degrees per key press
    static constexpr double kLowestFrequency = 20.0;

    // On: the plot draws this view instead of its curves.
    int m_bOn = 0;
    // Set: the rows are computed anew from the response at the next drawing.
    int m_bSetupPending = 1;
    // Viewing angles in degrees: about the vertical axis, and above the floor (5 to 85).
    double m_dAzimuth = 30.0;
    double m_dElevation = 30.0;
    // Level range shown (dB relative to the loudest point of the first row).
    float m_fLevelMin = -90.0f;
    float m_fLevelMax = 5.0f;

    // The response to show (not owned; null: none) and its sample rate.
    void SetResponse(const float* samples, int count, double sampleRate);
    // Turns the view by the angles; the elevation stays within 5 to 85 degrees, the azimuth wraps.
    void Turn(double azimuth, double elevation);
    // Draws the view into the rectangle (computing the rows first when a set-up is pending).
    void Draw(gfx::Canvas& canvas, int left, int top, int right, int bottom, gfx::Color background,
              gfx::Color lines, gfx::Color text);

    // The rows (dB, clipped to the level range), their frequencies (Hz) and start times (s).
    const std::vector<std::vector<float>>& GetRows() const { return m_rows; }
    const std::vector<float>& GetFrequencies() const { return m_frequencies; }
    const std::vector<double>& GetRowTimes() const { return m_rowTimes; }
    void ComputeRows();

private:
    const float* m_pSamples = nullptr;
    int m_nCount = 0;
    double m_dRate = 0.0;
    std::vector<std::vector<float>> m_rows;
    std::vector<float> m_frequencies;
    std::vector<double> m_rowTimes;
};
