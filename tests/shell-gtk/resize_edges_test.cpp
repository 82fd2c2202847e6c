#include "gtk/resize_edges.h"

#include <gtest/gtest.h>

namespace {

using shell::gtk::Edge;

TEST(ResizeEdges, EdgeUnderThePointer) {
  struct Case {
    double x, y;
    std::optional<Edge> edge;
  };
  // A 100 x 80 area with a 5-pixel border (10-pixel corners).
  const std::vector<Case> cases{
      {50, 40, std::nullopt},    {50, 0, Edge::North},     {50, 4.9, Edge::North},   {50, 5, std::nullopt},
      {50, 79, Edge::South},     {50, 75, Edge::South},    {0, 40, Edge::West},      {99, 40, Edge::East},
      {0, 0, Edge::NorthWest},   {9, 0, Edge::NorthWest},  {0, 9, Edge::NorthWest},  {10, 0, Edge::North},
      {99, 0, Edge::NorthEast},  {90, 2, Edge::NorthEast}, {0, 79, Edge::SouthWest}, {99, 79, Edge::SouthEast},
      {97, 71, Edge::SouthEast}, {-1, 40, std::nullopt},   {100, 40, std::nullopt},  {50, 80, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::gtk::edge_at(c.x, c.y, 100, 80, 5), c.edge) << c.x << "," << c.y;
  }
  EXPECT_EQ(shell::gtk::edge_at(0, 0, 100, 80, 0), std::nullopt);
}

TEST(ResizeEdges, EdgeNames) {
  const std::vector<std::pair<std::string, std::optional<Edge>>> cases{
      {"n", Edge::North},          {"sw", Edge::SouthWest}, {"North", Edge::North}, {"SouthEast", Edge::SouthEast},
      {"northeast", std::nullopt}, {"N", std::nullopt},     {"", std::nullopt},     {"top", std::nullopt},
  };
  for (const auto& [text, edge] : cases) EXPECT_EQ(shell::gtk::parse_edge(text), edge) << text;
}

}  // namespace
