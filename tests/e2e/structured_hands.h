#pragma once
// Structured hands as the web service gives them: six players, a hand of many small raises on every
// street, long enough that the hand dialog's history pane scrolls, and a short hand split at showdown.
#include <nlohmann/json.hpp>
#include <string>

namespace e2e {

// Six players of one stack, the hero in seat 1 with Ah Kd.
inline nlohmann::json six_players(double stack) {
  using nlohmann::json;
  json players = json::array();
  const char* names[] = {"Hero", "Villain", "Carl", "Dora", "Ed", "Flo"};
  for (int seat = 1; seat <= 6; ++seat) {
    players.push_back({{"seat", seat},
                       {"name", names[seat - 1]},
                       {"initial_stack", stack},
                       {"cards", seat == 1 ? json{"Ah", "Kd"} : json::array()},
                       {"is_hero", seat == 1}});
  }
  return players;
}

// One action of the structured hand.
inline nlohmann::json action(int seat, const char* type, double amount, const char* street) {
  return {{"player_seat", seat}, {"type", type}, {"amount", amount}, {"street", street}};
}

inline nlohmann::json long_hand(const std::string& id, int raises_per_street = 14) {
  using nlohmann::json;
  json actions = {action(2, "POST_SB", 0.5, "PREFLOP"), action(3, "POST_BB", 1, "PREFLOP")};
  for (const char* street : {"PREFLOP", "FLOP", "TURN", "RIVER"}) {
    double bet = std::string(street) == "PREFLOP" ? 1 : 0;
    for (int k = 0; k < raises_per_street; ++k) {
      bet += 1;
      actions.push_back(action(k % 2 == 0 ? 1 : 2, bet == 1 ? "BET" : "RAISE", bet, street));
    }
    actions.push_back(action(raises_per_street % 2 == 0 ? 1 : 2, "CALL", 1, street));
  }
  return {{"hand_id", id},
          {"variant", "NL Holdem"},
          {"stakes", {{"sb", 0.5}, {"bb", 1}, {"ante", 0}}},
          {"currency", "EUR"},
          {"table_name", "Long Table"},
          {"site", "Winamax"},
          {"date", "2024-03-05T14:07:00"},
          {"dealer_seat", 1},
          {"max_players", 6},
          {"players", six_players(1000)},
          {"actions", actions},
          {"streets",
           {{{"street", "PREFLOP"}, {"cards", json::array()}, {"pot_start", 0}},
            {{"street", "FLOP"}, {"cards", {"Ks", "7d", "2c"}}, {"pot_start", 0}},
            {{"street", "TURN"}, {"cards", {"9h"}}, {"pot_start", 0}},
            {{"street", "RIVER"}, {"cards", {"3s"}}, {"pot_start", 0}}}},
          {"winners", {{{"seat", 1}, {"amount", 200}}}}};
}

// A hand of 18 steps that two players split at showdown: a raise and a call preflop, a bet and a
// call on the flop, checks on the turn, the river dealt to the showdown. Its history pane scrolls in
// a low window.
inline nlohmann::json split_hand(const std::string& id) {
  using nlohmann::json;
  const json actions = {
      action(2, "POST_SB", 0.5, "PREFLOP"), action(3, "POST_BB", 1, "PREFLOP"), action(4, "FOLD", 0, "PREFLOP"),
      action(5, "FOLD", 0, "PREFLOP"),      action(6, "RAISE", 2.5, "PREFLOP"), action(1, "FOLD", 0, "PREFLOP"),
      action(2, "FOLD", 0, "PREFLOP"),      action(3, "CALL", 1.5, "PREFLOP"),  action(3, "CHECK", 0, "FLOP"),
      action(6, "BET", 3, "FLOP"),          action(3, "CALL", 3, "FLOP"),       action(3, "CHECK", 0, "TURN"),
      action(6, "CHECK", 0, "TURN")};
  json players = six_players(100);
  players[2]["cards"] = {"Qs", "Jd"};
  players[5]["cards"] = {"Qh", "Jc"};
  return {{"hand_id", id},
          {"variant", "NL Holdem"},
          {"stakes", {{"sb", 0.5}, {"bb", 1}, {"ante", 0}}},
          {"currency", "USD"},
          {"table_name", "Split Table"},
          {"site", "Winamax"},
          {"date", "2024-03-05T14:07:00"},
          {"dealer_seat", 1},
          {"max_players", 6},
          {"players", players},
          {"actions", actions},
          {"streets",
           {{{"street", "PREFLOP"}, {"cards", json::array()}, {"pot_start", 0}},
            {{"street", "FLOP"}, {"cards", {"Ks", "7d", "2c"}}, {"pot_start", 0}},
            {{"street", "TURN"}, {"cards", {"9h"}}, {"pot_start", 0}},
            {{"street", "RIVER"}, {"cards", {"3s"}}, {"pot_start", 0}}}},
          {"winners", {{{"seat", 3}, {"amount", 6.75}}, {{"seat", 6}, {"amount", 6.75}}}}};
}

}  // namespace e2e
