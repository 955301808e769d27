// What the home screen shows while there is no pack or no news.

export const PLACEHOLDER_PACK = {
  name: "All the Mods 9",
  version: "1.2.4",
  minecraftVersion: "1.20.1",
  modCount: 412,
  totalSize: "4.8 GB",
} as const;

export const PLACEHOLDER_NEWS = {
  title: "VeskoFabric 1.21.1",
  description: "Новости сборки появятся здесь после публикации на сайте.",
  date: "Latest",
  category: "Update",
} as const;
