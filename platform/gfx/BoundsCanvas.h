// BoundsCanvas: draws on another canvas and keeps where its drawing may have touched pixels: a painter
// that draws over a kept picture puts the background back only there the next time. The canvas is
// cut into upright strips, each with the rows drawn in it, so that a curve across the picture covers
// little more than its own band. The bounds err on the large side (a pen's half width and the edge
// pixels its smoothing reaches, a text in any of its alignments); a turned text counts as the whole
// canvas.
//
// Threads: the thread that paints on the target.
#pragma once

#include "platform/gfx/Canvas.h"

namespace gfx
{

class BoundsCanvas : public Canvas
{
public:
    // The target must outlive this canvas.
    explicit BoundsCanvas(Canvas& target);

    // The touched pixels within the target, one rectangle (right and bottom exclusive) per strip that
    // holds any, left to right; none where nothing was drawn.
    std::vector<Rect> Touched() const;

    int Width() const override { return m_target.Width(); }
    int Height() const override { return m_target.Height(); }
    void SetPen(const Pen& pen) override;
    void SetBrush(const Brush& brush) override { m_target.SetBrush(brush); }
    void SetFont(const Font& font) override { m_target.SetFont(font); }
    void SetTextColor(Color color) override { m_target.SetTextColor(color); }
    void SetTextBackground(Color color) override { m_target.SetTextBackground(color); }
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const Point> points) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(const Rect& rect, Color color) override;
    void FillRects(std::span<const Rect> rects, Color color) override;
    void Polygon(std::span<const Point> points) override;
    void Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
    void DrawText(std::string_view text, const Rect& box, Align align) override;
    void DrawRotatedText(std::string_view text, int x, int y, double degrees) override;
    int TextWidth(std::string_view text) override { return m_target.TextWidth(text); }
    int TextHeight(std::string_view text) override { return m_target.TextHeight(text); }
    std::unique_ptr<Canvas> CreateImage(int width, int height) override
    {
        return m_target.CreateImage(width, height);
    }
    void DrawImage(const Canvas& image, int x, int y) override;
    void DrawImagePart(const Canvas& image, const Rect& part) override;
    void DrawPixels(std::span<const std::uint32_t> pixels, int width, int height, const Rect& dest) override;

private:
    // Adds a rectangle grown by `margin` pixels on each side.
    void Add(const Rect& rect, int margin);
    // Adds the box around the points grown by the pen's reach.
    void AddPoints(std::span<const Point> points);
    int PenReach() const;

    Canvas& m_target;
    Pen m_pen;
    Point m_position;
    // The rows drawn in each strip (top and bottom exclusive; top >= bottom where none).
    struct Rows
    {
        int top = 0;
        int bottom = 0;
    };
    std::vector<Rows> m_strips;
};

}  // namespace gfx
