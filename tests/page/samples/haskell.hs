-- Factorial and a greeting
module Main where

import Data.List (sort)

fact :: Integer -> Integer
fact 0 = 1
fact n = n * fact (n - 1)

main :: IO ()
main = do
  let xs = sort [3, 1, 2]
  if null xs then return () else putStrLn ("hello " ++ show (fact 5))
