// Scenarios played both headless and in the page: their saves to start from and their scripts.
// Each ends with a dump (and its screens with a screenshot) of the moment that matters.
const boostBought = "boost_mode_perc_num=1\nboost_mode_perc=50\n[obj_upgrade_tab_main]\n101=2\n";

export const scenarios = [
  {
    name: "first_taps_combo",
    save: "[obj_controller]\nore_count=5\n",
    script: "tap-on ore\n".repeat(40) + "frames 10\ndump state.json\nscreenshot main.png\n" +
            "frames 45\ndump faded.json\n",
  },
  {
    name: "purchase_and_tier",
    save: "[obj_controller]\nore_count=1000000\n",
    script: "tap-on button_shop\nframes 30\ntap-on shop_tab num=1\nframes 2\ntap-on shop_tab num=3\n" +
            "frames 12\ndump state.json\nscreenshot shop.png\ntap-on button_upgrades\nframes 40\n" +
            "screenshot upgrades.png\nrestart\nframes 10\ndump restarted.json\n",
  },
  {
    name: "boost_by_video",
    save: "[obj_controller]\nore_count=123456\nore_per_second=250\n" + boostBought,
    script: "frames 40\ntap-on bonus_button\nframes 30\nscreenshot boost_popup.png\n" +
            "tap-on boost_popup\nframes 150\ndump state.json\nscreenshot boost.png\n",
  },
  {
    name: "achievement_claimed_and_shared",
    save: "[obj_controller]\nore_count=5000\n[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n",
    script: "frames 10\ntap-on achiev_cup\nframes 31\nscreenshot unlock_popup.png\n" +
            "tap-on sharing_fb_achiev\nframes 20\ndump shared.json\ntap-on closer\nframes 30\n" +
            "dump closed.json\n",
  },
  {
    name: "statistics",
    save: "[obj_controller]\nore_count=123456789\nore_count_all=4.5e16\nore_count_hand=1.25e13\n" +
          "ore_count_clicks=123456\nmax_bonus=250\n",
    script: "tap-on button_stats\nframes 40\ndump state.json\nscreenshot stats.png\n" +
            "drag 600 1900 1300 30\nframes 60\nscreenshot stats_grid.png\ndump scrolled.json\n",
  },
  {
    name: "russian_shop_small_display",
    lang: "ru",
    display: "540x960",
    save: "[obj_controller]\nore_count=5000\n",
    script: "tap-on button_shop\nframes 40\ndrag 300 900 500 6\nframes 30\ndump state.json\n" +
            "screenshot shop.png\nback\nframes 30\ndump back.json\n",
  },
];
