/*
 * Supplies the game's wording in English and Russian from constant tables and copies one language
 * at a time into a Texts object. fill works through four sources in turn: the plain keys, the
 * fifty item rows, the global upgrade rows, and the boost sentences, which are assembled around
 * percents passed in by the caller. The results are copies, so a change of language or of a boost
 * percent shows after fill has run again. dump writes the current contents of the same object to
 * JSON, and choose_language turns a device language into one of the two codes that fill tells
 * apart.
 */
#include "core/text_tables.h"

#include <nlohmann/json.hpp>

#include "core/number_format.h"

namespace pr {

namespace {

// One plain text key: its name in dumps, its field and its two values.
struct TextKey {
  // Becomes the JSON key in dump. It is a separate string from the member pointer beside it, so
  // renaming the field does not rename the key.
  const char* name;
  // A pointer to a string member of Texts, not to a particular object's string. It lets one loop
  // in fill and one in dump reach every plain key, so a new text needs its field and one row in
  // the table, with no extra code in either method.
  std::string Texts::*field;
  // Both values must be non-null: fill assigns the chosen one to a std::string without testing it.
  const char* en;
  const char* ru;
};

// Spaces inside the values are part of the layout (buttons are padded, suffixes
// are glued to numbers), so every value is kept exactly as it is drawn.
const TextKey kTextKeys[] = {
    // navigation buttons
    {"l_n_shop", &Texts::l_n_shop, "    Shop    ", "Магазин"},
    {"l_n_upgrades", &Texts::l_n_upgrades, " Upgrades ", "Улучшения"},
    {"l_n_stats", &Texts::l_n_stats, "  Stats  ", "Статы"},
    // main screen, shop and upgrade rows
    {"l_per_tap", &Texts::l_per_tap, "per tap", "за тап"},
    {"l_persec", &Texts::l_persec, "  per sec.", "  в сек."},
    {"l_switch", &Texts::l_switch, "Switching to a new currency!", "Переход на новую валюту!"},
    {"l_level", &Texts::l_level, ", level", ", уровень"},
    // boost
    {"l_boost", &Texts::l_boost, "Boost", "Буст"},
    {"l_sec", &Texts::l_sec, " sec", " сек"},
    {"l_increases", &Texts::l_increases, "Increases resource extraction speed by ",
     "Увеличивает скорость добычи ресурсов на "},
    {"l_boost_for", &Texts::l_boost_for, "Boost for ", "Буст на "},
    {"l_minute", &Texts::l_minute, " minutes", " минуты"},
    // the Russian message is too long for one line, "#" breaks it
    {"l_no_boost", &Texts::l_no_boost, "Sorry, no video currently available",
     "Видео в данный момент#недоступно!"},
    {"l_preparing", &Texts::l_preparing, "Preparing for mining...", "Готовимся к работе..."},
    // achievements
    {"l_achiev_wealth", &Texts::l_achiev_wealth, "Wealth", "Богатство"},
    {"l_achiev_indus", &Texts::l_achiev_indus, "Industrialization", "Индустриализация"},
    {"l_achiev_menejment", &Texts::l_achiev_menejment, "Micromanagement", "Микроменеджмент"},
    {"l_achiev_combo", &Texts::l_achiev_combo, "Combo", "Комбо"},
    {"l_achiev_infra", &Texts::l_achiev_infra, "Infrastructure", "Инфраструктура"},
    {"l_achiev_get", &Texts::l_achiev_get, "Get", "Наберите"},
    {"l_achiev_perform", &Texts::l_achiev_perform, "Perform", "Совершите"},
    {"l_achiev_buy", &Texts::l_achiev_buy, "Buy", "Купите"},
    {"l_achiev_ore", &Texts::l_achiev_ore, "ore pieces", "единиц руды"},
    {"l_achiev_ore_auto", &Texts::l_achiev_ore_auto, "ore pieces automatically",
     "единиц руды автоматически"},
    {"l_achiev_clicks", &Texts::l_achiev_clicks, "clicks", "кликов"},
    {"l_achiev_bonus", &Texts::l_achiev_bonus, " bonus percents", "% бонуса"},
    {"l_achiev_it_or_up", &Texts::l_achiev_it_or_up, "items and/or upgrades",
     "предметов и/или улучшений"},
    {"l_buy_item", &Texts::l_buy_item, "Buy ", "Купите предмет "},
    {"l_achiev_postf_1", &Texts::l_achiev_postf_1, "10 times", "10 раз"},
    {"l_achiev_postf_2", &Texts::l_achiev_postf_2, "10 times", "10 раз"},
    {"l_achiev_postf_3", &Texts::l_achiev_postf_3, "20 times", "20 раз"},
    {"l_achiev_postf_4", &Texts::l_achiev_postf_4, "50 times", "50 раз"},
    {"l_achiev_postf_5", &Texts::l_achiev_postf_5, "100 times", "100 раз"},
    {"l_achiev_unlocked", &Texts::l_achiev_unlocked, "Achievement unlocked!",
     "Достижение разблокировано!"},
    {"l_achiev_or", &Texts::l_achiev_or, "or", "или"},
    {"l_achiev_share", &Texts::l_achiev_share, "Share and get:", "Поделись и получи:"},
    // statistics
    {"l_st_stats", &Texts::l_st_stats, "Statistics:", "Статистика:"},
    {"l_st_collect", &Texts::l_st_collect, "Ore mined: ", "Добыто руды: "},
    {"l_st_collect_by_hand", &Texts::l_st_collect_by_hand, "Mined by hand: ", "Вручную: "},
    {"l_st_collect_by_auto", &Texts::l_st_collect_by_auto, "Mined automatically: ",
     "Автоматически: "},
    {"l_st_clicks", &Texts::l_st_clicks, "Clicks performed: ", "Сделано кликов: "},
    {"l_st_purchases", &Texts::l_st_purchases, "Purchases: ", "Покупок: "},
    {"l_st_income_per_second", &Texts::l_st_income_per_second, "Income per second: ",
     "Доход за секунду: "},
    {"l_st_income_per_click", &Texts::l_st_income_per_click, "Income per tap: ",
     "Доход за клик: "},
    {"l_st_max_bonus", &Texts::l_st_max_bonus, "Maximum bonus: ", "Максимальный бонус: "},
    // the English text really starts with the Cyrillic capital Es (U+0421)
    {"l_st_currency", &Texts::l_st_currency, "\u0421urrencies: ", "Открыто валют: "},
    {"l_st_own_items", &Texts::l_st_own_items, "Unic items: ", "Уникальных предметов: "},
    {"l_st_own_upgrades", &Texts::l_st_own_upgrades, "Item upgrades: ", "Улучшений: "},
    {"l_st_own_glob_upgrades", &Texts::l_st_own_glob_upgrades, "Global upgrades: ",
     "Глобальных улучшений: "},
    {"l_st_achiev", &Texts::l_st_achiev, "Achievements:", "Достижения:"},
    // sharing: the same English sentences in both languages; the English stats
    // post keeps its trailing "#" (it is posted, never drawn)
    {"l_sharing_fb_achiev", &Texts::l_sharing_fb_achiev,
     "I just played Pebblerage and get new achievement!",
     "I just played Pebblerage and get new achievement!"},
    {"l_sharing_fb_stats", &Texts::l_sharing_fb_stats,
     "I just played Pebblerage and it's awesome!#", "I just played Pebblerage and it's awesome!"},
    // ore tier names
    {"l_ore_name_0", &Texts::l_ore_name_0, "Stone", "Камни"},
    {"l_ore_name_1", &Texts::l_ore_name_1, "Copper", "Медь"},
    {"l_ore_name_2", &Texts::l_ore_name_2, "Topaz", "Топазы"},
    {"l_ore_name_3", &Texts::l_ore_name_3, "Iron", "Железо"},
    {"l_ore_name_4", &Texts::l_ore_name_4, "Emerald", "Изумруды"},
    {"l_ore_name_5", &Texts::l_ore_name_5, "Silver", "Серебро"},
    {"l_ore_name_6", &Texts::l_ore_name_6, "Ruby", "Рубины"},
    {"l_ore_name_7", &Texts::l_ore_name_7, "Gold", "Золото"},
    {"l_ore_name_8", &Texts::l_ore_name_8, "Diamond", "Алмазы"},
};

// Items 1 to 50: the item's name, then the names of its upgrades 1 to 4.
// Some English names keep their historical spelling (Commande, pikcaxe, ...).
const char* const kItemsEn[50][5] = {
    {"Pickaxe", "Pick-hoe", "Perfect sharpening", "Forgery", "Accident prevention"},
    {"Gnome", "School", "Gym", "Magic kick", "Genome modification"},
    {"Copper", "Copper pickaxe", "Copper research", "Copper detector", "Copper gnommelier"},
    {"Bags", "Grips", "Increased durability", "Pockets", "Synthetic materials"},
    {"Torches", "Viscous resin", "Thick torch", "Increased brightness", "Triple torch"},
    {"Foreman", "Portfolio", "Loudspeaker", "Blueprints", "Technical task"},
    {"Brigade", "Commande", "Radio set", "Brotherhood", "Signs"},
    {"Carts", "Bearings", "Capacity", "Aerodynamics", "Chrome wheel covers"},
    {"Warehouse", "Loaders", "Shelves", "Sorting", "Guards"},
    {"Kitchen", "Cook", "Potions", "Chicken soup", "Omars"},
    {"Cave", "Desinsector", "Cave research", "Cave maps", "Cave excursions"},
    {"Topaz", "Topaz pickaxe", "Topaz research", "Topaz detector", "Topaz gnommelier"},
    {"Drill", "Steel edges", "Turbo motor", "Cooling system", "Diamond edges"},
    {"Mine", "Beams", "Pointers", "Ventilation", "Illumination"},
    {"Tunnel", "Improved overlap", "Columns", "Increased length", "Pictures on the walls"},
    {"Elevator", "Electromotor", "Cargo compartment", "lifter", "Increase in carrying capacity"},
    {"Rails", "Sleepers", "Prolonged rails", "Smooth connections",
     "Reducing the frictional force"},
    {"Iron", "Iron pickax", "Iron research", "Iron detector", "Iron gnommelier"},
    {"Trolley", "Capacity", "Lowrider", "Aerodynamic bar", "Rear view mirrors"},
    {"Alchemist", "Boiler", "Domestic raven", "Glasses", "Stylish haircut"},
    {"Excavators", "Increased bucket", "Spacious cabin", "Hydraulics", "CD player"},
    {"Dumpers", "Increased trailer", "Enormous wheels", "Diesel motor", "Figurine on the hood"},
    {"Bulldozers", "Increased blade", "Tenacious tracks", "Turbo accelerator", "Car freshner"},
    {"Emerald", "Emerald pikcaxe", "Emerald research", "Emerald detector", "Emerald gnommelier"},
    {"Forklifts", "Load capacity", "Enlarged volume", "Driver", "Leather seat"},
    {"Jackhammers", "Hitting power", "Diamond tip", "Compressor", "Convenient grip"},
    {"Explosives", "Dynamite", "C4", "Detonator", "Gift wrap"},
    {"Rotor excavator", "Gigantic rotor", "Repair team", "Increased speed", "Human figure"},
    {"Mountain", "Geologist", "Deep scanning", "Tunnel system", "Razed to the ground"},
    {"Silver", "Silver pickaxe", "Silver research", "Silver detector", "Silver gnommelier"},
    {"Settlement", "Well", "Shop", "Skyscrapers", "Carrot field"},
    {"Town", "Museum", "Water supply", "Birth house", "Penguin statue"},
    {"Island", "Group of geologists", "Island map", "Ship navigation", "Gnomess resort"},
    {"Continent", "Army of geologists", "Continent maps", "Gnomes occupation", "Government"},
    {"Robotechnics", "Electroactive polymers", "Artificial intelligence", "Biotechnics",
     "Collective mind"},
    {"Ruby", "Ruby pickaxe", "Ruby research", "Ruby detector", "Ruby gnommelier"},
    {"Exoskeletons", "Increased power", "Increased resistance", "Additional protection",
     "Joyful design"},
    {"Rainbow accelerators", "Rainbow Collector", "Rainbow distortion",
     "Thermo-rainbow reaction", "Rainbow explosion"},
    {"Laser cutter", "Laser edge", "Quantum generator", "Optical resonator", "Silk touch"},
    {"Nanobots", "Nanofactory", "Accelerated self-reproduction", "Molecular motors",
     "Electron tunneling"},
    {"Splitter", "Molecular genocide", "Molecular syntheses", "Atom splitter",
     "Atom accelerator"},
    {"Gold", "Golden pickaxe", "Gold research", "Gold detector", "Gold gnommelier"},
    {"Teleport", "Particle accelerator", "God-size portals", "Merge of universes",
     "Recombobulators"},
    {"Spaceship", "Regular flights", "Black holes", "Space distortion",
     "Antimatter accelerator"},
    {"Planet", "Acclimatizer", "Trans-planet teleportation", "Planet scanning",
     "Planet splitter"},
    {"Galaxy", "Fast galactic colonization", "Deep Scanning", "Trans-galactic teleportation",
     "Galactic splitter"},
    {"Time machine", "Quick reload", "Stream collector", "Quantum corridor",
     "Time paradox recognizer"},
    {"Antimatter condensator", "String theory", "Big bang", "Nanocosmics",
     "Antiworld distortion"},
    {"Diamonds", "Diamond pickaxe", "Diamond research", "Diamond detector",
     "Diamond gnommelier"},
    {"Epic upgrade", "", "", "", ""},
};

// The Russian names are not word-for-word: the pickaxe's upgrades come in
// their own order, the drill ends with mithril edges and the lifter keeps a
// trailing space.
const char* const kItemsRu[50][5] = {
    {"Кирка", "Кирка-мотыга", "Техника безопасности", "Идеальная заточка", "Кузница"},
    {"Гном", "Школа", "Спортзал", "Волшебный пинок", "Модификация генома"},
    {"Медь", "Медная кирка", "Исследование меди", "Детектор меди", "Медный гномелье"},
    {"Мешки", "Ручки", "Повышенная прочность", "Карманы", "Синтетические материалы"},
    {"Факелы", "Вязкая смола", "Толстый факел", "Повышенная яркость", "Тройной факел"},
    {"Прораб", "Портфолио", "Громкоговоритель", "Чертежи", "Техническое задание"},
    {"Бригада", "Командование", "Рация", "Братство", "Условные знаки"},
    {"Тачки", "Подшипники", "Вместимость", "Аэродинамика", "Хромированные колпаки"},
    {"Склад", "Грузчики", "Стеллажи", "Сортировка", "Охрана"},
    {"Кухня", "Повар", "Зелья", "Куриный бульон", "Омары"},
    {"Пещера", "Дезинсектор", "Исследование пещер", "Карты пещер", "Экскурсии по пещерам"},
    {"Топаз", "Топазовая кирка", "Исследование топаза", "Детектор топаза",
     "Топазовый гномелье"},
    {"Бур", "Алмазные кромки", "Турбо-двигатель", "Система охлаждения", "Мифриловые кромки"},
    {"Шахта", "Балки", "Указатели", "Вентиляция", "Освещение"},
    {"Туннель", "Усиленное перекрытие", "Колонны", "Удлинённый туннель", "Картины на стенах"},
    {"Лифт", "Электромотор", "Грузовой отсек", "Лифтёр ", "Повышенная грузоподъёмность"},
    {"Рельсы", "Шпалы", "Удлинённые рельсы", "Гладкие стыки", "Снижение силы трения"},
    {"Железо", "Железная кирка", "Исследование железа", "Детектор железа",
     "Железный гномелье"},
    {"Вагонетка", "Вместимость", "Лоурайдер", "Спойлер", "Зеркала заднего вида"},
    {"Алхимик", "Котёл", "Ручной ворон", "Очки", "Модная стрижка"},
    {"Экскаваторы", "Увеличенный ковш", "Просторная кабина", "Гидравлика", "CD-проигрыватель"},
    {"Самосвалы", "Увеличенный кузов", "Огромные колёса", "Дизельный мотор",
     "Фигурка на капоте"},
    {"Бульдозеры", "Увеличенный отвал", "Цепкие гусеницы", "Турбо-ускоритель",
     "Ёлочка-ароматизатор"},
    {"Изумруд", "Изумрудная кирка", "Исследование изумруда", "Детектор изумруда",
     "Изумрудный гномелье"},
    {"Погрузчики", "Грузоподъёмность", "Увеличенный объём", "Водитель", "Кожаное сиденье"},
    {"Отбойные молотки", "Сила удара", "Алмазный наконечник", "Компрессор", "Удобная рукоять"},
    {"Взрывчатка", "Динамит", "C4", "Детонатор", "Подарочная упаковка"},
    {"Роторный экскаватор", "Гигантский ротор", "Ремонтная бригада", "Повышенная скорость",
     "Фигурка человека"},
    {"Гора", "Геолог", "Глубокое сканирование", "Система туннелей", "Сровнять с землёй"},
    {"Серебро", "Серебряная кирка", "Исследование серебра", "Детектор серебра",
     "Серебряный гномелье"},
    {"Посёлок", "Колодец", "Магазин", "Небоскрёбы", "Морковное поле"},
    {"Город", "Музей", "Водопровод", "Роддом", "Памятник пингвину"},
    {"Остров", "Группа геологов", "Карта острова", "Судоходство", "Курорт для гномих"},
    {"Континент", "Армия геологов", "Карты континента", "Гномья оккупация", "Правительство"},
    {"Робототехника", "Электроактивные полимеры", "Искусственный интеллект", "Биотехника",
     "Коллективный разум"},
    {"Рубин", "Рубиновая кирка", "Исследование рубина", "Детектор рубина",
     "Рубиновый гномелье"},
    {"Экзоскелеты", "Повышенная мощность", "Повышенная стойкость", "Дополнительная защита",
     "Весёленький дизайн"},
    {"Радужные ускорители", "Радужный коллектор", "Радужное искажение",
     "Терморадужная реакция", "Радужный взрыв"},
    {"Лазерный резак", "Лазерная кромка", "Квантовый генератор", "Оптический резонатор",
     "Шёлковое касание"},
    {"Наноботы", "Нанофабрика", "Ускоренное самовоспроизводство", "Молекулярные моторы",
     "Туннелирование электронов"},
    {"Расщепитель", "Молекулярный геноцид", "Молекулярный синтез", "Расщепитель атомов",
     "Ускоритель атомов"},
    {"Золото", "Золотая кирка", "Исследование золота", "Детектор золота", "Золотой гномелье"},
    {"Телепорт", "Ускоритель частиц", "Порталы размером с бога", "Слияние вселенных",
     "Рекомбобуляторы"},
    {"Космический корабль", "Регулярные рейсы", "Чёрные дыры", "Искривление пространства",
     "Ускоритель антиматерии"},
    {"Планета", "Акклиматизатор", "Межпланетная телепортация", "Сканирование планеты",
     "Расщепитель планет"},
    {"Галактика", "Быстрая колонизация галактики", "Глубокое сканирование",
     "Межгалактическая телепортация", "Галактический расщепитель"},
    {"Машина времени", "Быстрая перезарядка", "Коллектор потоков", "Квантовый коридор",
     "Распознаватель временных парадоксов"},
    {"Конденсатор антиматерии", "Теория струн", "Большой взрыв", "Нанокосмос",
     "Искажение антимира"},
    {"Алмазы", "Алмазная кирка", "Исследование алмазов", "Детектор алмазов",
     "Алмазный гномелье"},
    {"Эпический апгрейд", "", "", "", ""},
};

// A global upgrade's name and fixed description under one second index; the
// boost levels' descriptions are built separately from their percents.
struct GlobalText {
  // First index into l_upgr and l_upgr_descr. The global rows use 101 to 117, well clear of the
  // items' 1 to 50, so the two groups never overwrite each other.
  int number;
  // Second index, which is not always 0 for a global upgrade. The boost levels use 0 to 4, the
  // multiplier rows use 0 for speed and 1 for duration, and 115, 116 and 117 use 1, 2 and 3. A
  // reader of the tables has to use the same pair of indices as the row.
  int index;
  // Names are required in both languages, since fill stores them without a null test, unlike the
  // descriptions below.
  const char* en_name;
  const char* ru_name;
  // With nullptr, fill leaves the description as it was after the reset. For 101 to 105 the boost
  // loop then writes the text; for 115 to 117 nothing in fill does.
  const char* en_descr;  // nullptr: no fixed description
  // Null in the same rows as the English one. Only the chosen language's pointer is tested, so a
  // row with just one of them set would have a description in one language and none in the other.
  const char* ru_descr;
};

// The "x2" and "x3" of the descriptions are Latin letters; the Russian name of
// 117 uses the Cyrillic "х" (U+0445).
const GlobalText kGlobalTexts[] = {
    {101, 0, "Boost, level 1", "Буст, уровень 1", nullptr, nullptr},
    {102, 1, "Boost, level 2", "Буст, уровень 2", nullptr, nullptr},
    {103, 2, "Boost, level 3", "Буст, уровень 3", nullptr, nullptr},
    {104, 3, "Boost, level 4", "Буст, уровень 4", nullptr, nullptr},
    {105, 4, "Boost, level 5", "Буст, уровень 5", nullptr, nullptr},
    {106, 0, "Multiplier speed, level 1", "Прирост множителя, уровень 1",
     "Mining multiplier speed x2!", "Скорость роста множителя руды x2!"},
    {107, 1, "Multiplier duration, level 1", "Длительность множителя, уровень 1",
     "Mining multiplier duration x2!", "Длительность множителя руды x2!"},
    {108, 0, "Multiplier speed, level 2", "Прирост множителя, уровень 2",
     "Mining multiplier speed x2!", "Скорость роста множителя руды x2!"},
    {109, 1, "Multiplier duration, level 2", "Длительность множителя, уровень 2",
     "Mining multiplier duration x2!", "Длительность множителя руды x2!"},
    {110, 0, "Multiplier speed, level 3", "Прирост множителя, уровень 3",
     "Mining multiplier speed x2!", "Скорость роста множителя руды x2!"},
    {111, 1, "Multiplier duration, level 3", "Длительность множителя, уровень 3",
     "Mining multiplier duration x2!", "Длительность множителя руды x2!"},
    {112, 0, "Multiplier speed, level 4", "Прирост множителя, уровень 4",
     "Mining multiplier speed x2!", "Скорость роста множителя руды x2!"},
    {113, 1, "Multiplier duration, level 4", "Длительность множителя, уровень 4",
     "Mining multiplier duration x2!", "Длительность множителя руды x2!"},
    // miner skills is looked up under both indices
    {114, 1, "Miner skills", "Шахтерские навыки", "Base per-tap income x3!",
     "Базовый доход за тап x3!"},
    {114, 2, "Miner skills", "Шахтерские навыки", "Base per-tap income x3!",
     "Базовый доход за тап x3!"},
    {115, 1, "Dual Doubleclick", "Удвоенный Двойной Клик", nullptr, nullptr},
    {116, 2, "Merged Dual Doubleclick", "Спаренный Удвоенный Двойной Клик", nullptr, nullptr},
    {117, 3, "Merged Dual Doubleclick x2", "Спаренный Удвоенный Двойной Клик \u04452", nullptr,
     nullptr},
};

// A boost level's description: the text before and after its percent.
struct BoostText {
  // Repeats the number and index of the matching row in kGlobalTexts, so that the name and the
  // description of a boost level end up under the same pair of indices.
  int number;
  int index;
  // The percent is joined on with no spacing added, so the text before it ends in a space and the
  // text after it starts with the percent sign. A level of 50 in the first row reads "Activate the
  // boost to make gnomes get 50% more ore!".
  const char* en_before;
  const char* en_after;
  // The Russian sentence is split separately because its words fall differently around the number,
  // but it follows the same spacing rule.
  const char* ru_before;
  const char* ru_after;
};

// Entry k describes boost level k + 1 (global upgrade 101 + k, second index k).
const BoostText kBoostTexts[] = {
    {101, 0, "Activate the boost to make gnomes get ", "% more ore!",
     "Активируйте буст, и Гномы помогут вам добывать руду на ", "% быстрее!"},
    {102, 1, "Now your gnomes get the ore ", "% faster!", "Теперь Гномы разрабатывают породу на ",
     "% быстрее!"},
    {103, 2, "Did you know that your gnomes can work EVEN FASTER? ", "% ore during the boost!",
     "Ваши Гномы могут работать ЕЩЕ БЫСТРЕЕ! ", "% руды во время буста!"},
    {104, 3, "Masters of mining! Gnomes get ", "% ore during the boost.", "Гномы добывают на ",
     "% больше руды во время буста."},
    {105, 4, "Gods of mining! Gnomes get ", "% ore during the boost.",
     "Боги шахтерского ремесла! На ", "% больше руды во время буста."},
};

}  // namespace

// Fills the whole object for one language, replacing what an earlier call left. The reference to
// an array of exactly six doubles makes the compiler reject any other size. Elements 1 to 5 are
// the percents of boost levels 1 to 5, and element 0 is not read. The percents are turned into
// text here, so later changes to the caller's array do not reach the descriptions until the next
// call.
void Texts::fill(std::string_view language, const double (&boost_levels)[6]) {
  // The comparison is exact. Every other value, such as "RU" or an empty view, gives English, so
  // there is no failure case for an unknown language. All the choices below use this one flag,
  // which keeps the tables in the same language.
  const bool ru = language == "ru";
  // The dot binds tighter than the member-pointer operator, so key.field is read first and then
  // applied to this object. The assignment copies the characters and overwrites the previous
  // language in place.
  for (const auto& key : kTextKeys) this->*key.field = ru ? key.ru : key.en;

  // The loops below write only certain index pairs. Resetting first leaves the pairs in between,
  // such as [107][0], at their default instead of at something stored earlier.
  l_upgr = {};
  // Matters more for descriptions than for names: the item loop writes none at all, and rows with
  // a null description are skipped, so those entries keep the value they get here.
  l_upgr_descr = {};
  // Both tables have the type array of 50 rows by 5 pointers, so the conditional picks one by
  // reference and nothing is copied. The fixed sizes also mean that a row with fewer than five
  // strings would still compile, padded with null pointers that the loop below would then read.
  // Each row therefore has to spell out all five.
  const auto& items = ru ? kItemsRu : kItemsEn;
  // Item numbers start at 1 while the table rows start at 0, hence n - 1 on the right. Item 1
  // comes from row 0 ("Pickaxe" in English) and item 50 from row 49 ("Epic upgrade"). Row 0 of
  // l_upgr is not written.
  for (int n = 1; n <= 50; ++n) {
    // The column carries over unchanged: in English l_upgr[2][0] becomes "Gnome" and l_upgr[2][3]
    // "Magic kick", the third upgrade of item 2.
    for (int i = 0; i < 5; ++i) l_upgr[n][i] = items[n - 1][i];
  }
  // A number may appear in several rows, as 114 does, and each row fills its own index. Two rows
  // with the same number and index would leave the later one's name in place.
  for (const auto& g : kGlobalTexts) {
    // For example, the row {107, 1, ...} puts "Multiplier duration, level 1" at l_upgr[107][1],
    // and l_upgr[107][0] stays at its default.
    l_upgr[g.number][g.index] = ru ? g.ru_name : g.en_name;
    const char* descr = ru ? g.ru_descr : g.en_descr;
    // The test is needed because a string must not be built from a null pointer. Skipping the row
    // keeps the reset value.
    if (descr) l_upgr_descr[g.number][g.index] = descr;
  }
  // The five passes match both the five rows of kBoostTexts and the last five elements of
  // boost_levels. A sixth level would need a row, a larger array parameter and a new bound here.
  for (int k = 0; k < 5; ++k) {
    const BoostText& b = kBoostTexts[k];
    // Row k belongs to level k + 1, so row 0 takes boost_levels[1]. plain_number prints a whole
    // percent without a point, 50 as "50", and any other with two decimals, 12.5 as "12.50". NaN
    // or an infinity comes out as "0".
    const std::string percent = plain_number(boost_levels[k + 1]);
    // For k = 1 and boost_levels[2] = 75 in English, this stores "Now your gnomes get the ore 75%
    // faster!" at l_upgr_descr[102][1].
    l_upgr_descr[b.number][b.index] = ru ? std::string(b.ru_before) + percent + b.ru_after
                                         : std::string(b.en_before) + percent + b.en_after;
  }
}

// Writes the texts as they stand, without refilling them, so it shows the language and percents of
// the last fill. It adds to out: keys already there under other names are kept. A null out turns
// into an object at the first key, while an array or a plain value makes the JSON library throw.
void Texts::dump(nlohmann::json& out) const {
  // Walks the same table as fill, so a key that can be filled is also dumped, under its name from
  // the table.
  for (const auto& key : kTextKeys) out[key.name] = this->*key.field;
  // Both upgrade tables go out whole, including the entries that fill left at their default, so
  // the positions in the output match the indices used in the code.
  out["l_upgr"] = l_upgr;
  out["l_upgr_descr"] = l_upgr_descr;
}

// Reduces a device language to a code that fill understands. Only the exact text "ru" selects
// Russian; a longer tag such as "ru-RU" gives "en", as does an empty view.
std::string choose_language(std::string_view device_language) {
  // The result is a string of its own, so the caller's buffer behind the view need not outlive the
  // call.
  return device_language == "ru" ? "ru" : "en";
}

}  // namespace pr
