#include "tiles/grid.h"

#include <gtest/gtest.h>

namespace selvanite::tiles {
namespace {

using Json = nlohmann::json;

Grid grid(std::map<std::string, std::uint32_t> cells, bool auto_place, bool pop, bool hover) {
  Grid g;
  g.cells = std::move(cells);
  g.auto_place = auto_place;
  g.pop = pop;
  g.hover = hover;
  return g;
}

struct Accepted {
  const char* json;
  Grid grid;
};

class DecodeGrid : public testing::TestWithParam<Accepted> {};

TEST_P(DecodeGrid, Reads) {
  const auto decoded = decode_grid(Json::parse(GetParam().json));
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(*decoded, GetParam().grid);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DecodeGrid,
    testing::Values(Accepted{R"({})", Grid{}},
                    Accepted{R"({"cells":{"DP-1":6,"HDMI-1":0},"auto":true,"pop":false,"hover":true,"extra":[1]})",
                             grid({{"DP-1", 6}, {"HDMI-1", 0}}, true, false, true)},
                    Accepted{R"({"cells":{"DP-1":4294967295}})", grid({{"DP-1", 4294967295U}}, false, false, false)},
                    Accepted{R"({"pop":true})", grid({}, false, true, false)}, Accepted{R"([])", Grid{}},
                    Accepted{R"([{"A":1}])", grid({{"A", 1}}, false, false, false)},
                    Accepted{R"([{}, true, true, false])", grid({}, true, true, false)}));

struct Refused {
  const char* json;
  const char* text;
};

class DecodeGridRefuses : public testing::TestWithParam<Refused> {};

TEST_P(DecodeGridRefuses, WithTheReadersMessage) {
  const auto decoded = decode_grid(Json::parse(GetParam().json));
  ASSERT_FALSE(decoded) << GetParam().json;
  EXPECT_EQ(decoded.error().text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DecodeGridRefuses,
    testing::Values(Refused{R"(null)", "invalid type: null, expected struct Grid"},
                    Refused{R"("grid")", "invalid type: string \"grid\", expected struct Grid"},
                    Refused{R"(3)", "invalid type: integer `3`, expected struct Grid"},
                    Refused{R"([{}, true, true, false, true])", "invalid length 5, expected fewer elements in array"},
                    Refused{R"({"auto":1})", "invalid type: integer `1`, expected a boolean"},
                    Refused{R"({"hover":null})", "invalid type: null, expected a boolean"},
                    Refused{R"([{}, "yes"])", "invalid type: string \"yes\", expected a boolean"},
                    Refused{R"({"cells":null})", "invalid type: null, expected a map"},
                    Refused{R"({"cells":[1]})", "invalid type: sequence, expected a map"},
                    Refused{R"({"cells":{"A":-1}})", "invalid value: integer `-1`, expected u32"},
                    Refused{R"({"cells":{"A":2.0}})", "invalid type: floating point `2.0`, expected u32"},
                    Refused{R"({"cells":{"A":1e1}})", "invalid type: floating point `10.0`, expected u32"},
                    Refused{R"({"cells":{"A":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
                    Refused{R"({"cells":{"A":null}})", "invalid type: null, expected u32"},
                    Refused{R"({"cells":{"A":"6"}})", "invalid type: string \"6\", expected u32"}));

}  // namespace
}  // namespace selvanite::tiles
