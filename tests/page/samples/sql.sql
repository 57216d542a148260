-- Orders of the last year
SELECT c.name, COUNT(o.id) AS orders
FROM customers c
JOIN orders o ON o.customer_id = c.id
WHERE o.created > '2024-01-01' AND o.total > 100
GROUP BY c.name
ORDER BY orders DESC;
